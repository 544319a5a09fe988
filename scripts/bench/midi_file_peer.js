// Times the npm package midi-file on the same task as midi_parse_bench: read each file into memory,
// parse it and pair its note-ons with note-offs, N times; prints the same JSON lines.
//   node midi_file_peer.js N FILE...        timing lines, peer "midi-file"
//   node midi_file_peer.js --compare        reads timing lines on stdin, prints MB/s per peer and ratios
'use strict';
const fs = require('fs');
const path = require('path');

function countNotes(parsed) {
  let notes = 0;
  for (const track of parsed.tracks) {
    const open = new Map();
    for (const event of track) {
      const isOff = event.type === 'noteOff' || (event.type === 'noteOn' && event.velocity === 0);
      if (event.type === 'noteOn' && !isOff) {
        const stack = open.get(event.noteNumber);
        if (stack) stack.push(event); else open.set(event.noteNumber, [event]);
      } else if (isOff) {
        const stack = open.get(event.noteNumber);
        if (stack && stack.length > 0) { stack.pop(); ++notes; }
      }
    }
  }
  return notes;
}

function time(repeats, files) {
  const { parseMidi } = require('midi-file');
  for (const file of files) {
    const bytes = fs.readFileSync(file);
    const times = [];
    let notes = 0;
    for (let r = 0; r < repeats; ++r) {
      const start = process.hrtime.bigint();
      notes = countNotes(parseMidi(bytes));
      times.push(Number(process.hrtime.bigint() - start));
    }
    times.sort((a, b) => a - b);
    console.log(JSON.stringify({ peer: 'midi-file', file: path.basename(file), bytes: bytes.length, notes,
                                 median_ns: times[Math.floor(times.length / 2)] }));
  }
}

function compare(text) {
  const byFile = new Map();
  for (const line of text.split('\n')) {
    if (!line.trim().startsWith('{')) continue;
    const row = JSON.parse(line);
    if (!byFile.has(row.file)) byFile.set(row.file, {});
    byFile.get(row.file)[row.peer] = row;
  }
  for (const [file, peers] of byFile) {
    const ours = peers.orvane;
    const theirs = peers['midi-file'];
    if (!ours || !theirs) continue;
    const mbps = (row) => (row.bytes / row.median_ns) * 1000;
    const agree = ours.notes === theirs.notes ? 'same notes' : `notes differ: ${ours.notes} vs ${theirs.notes}`;
    console.log(`${file} (${ours.bytes} bytes): orvane ${mbps(ours).toFixed(1)} MB/s, midi-file ` +
                `${mbps(theirs).toFixed(1)} MB/s, ratio ${(mbps(ours) / mbps(theirs)).toFixed(1)}x, ${agree}`);
  }
}

const args = process.argv.slice(2);
if (args[0] === '--compare') {
  compare(fs.readFileSync(0, 'utf8'));
} else if (args.length >= 2 && Number(args[0]) > 0) {
  time(Number(args[0]), args.slice(1));
} else {
  console.error('usage: node midi_file_peer.js N FILE... | node midi_file_peer.js --compare');
  process.exit(2);
}
