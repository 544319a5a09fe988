#!/usr/bin/env python3
"""Serves the browser build's folder on 127.0.0.1 with the headers its threads need.

    serve.py [--port 8080] [--dir build/web/site] [--bind 127.0.0.1]

The game's worker threads share memory (SharedArrayBuffer), which a browser allows only on a page that
is isolated from other origins: every response carries Cross-Origin-Opener-Policy: same-origin and
Cross-Origin-Embedder-Policy: require-corp. The files are never cached by the browser's HTTP cache, so
a new build shows at the next reload (the page's service worker keeps its own offline copy).
"""
import argparse
import functools
import http.server
import mimetypes
import os
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        '.wasm': 'application/wasm',
        '.js': 'text/javascript',
        '.data': 'application/octet-stream',
        '.webmanifest': 'application/manifest+json',
    }

    def end_headers(self):
        self.send_header('Cross-Origin-Opener-Policy', 'same-origin')
        self.send_header('Cross-Origin-Embedder-Policy', 'require-corp')
        self.send_header('Cross-Origin-Resource-Policy', 'same-origin')
        self.send_header('Cache-Control', 'no-cache')
        super().end_headers()

    def log_message(self, format, *args):
        if os.environ.get('ORVANE_SERVE_QUIET') != '1':
            super().log_message(format, *args)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--port', type=int, default=8080)
    parser.add_argument('--bind', default='127.0.0.1')
    parser.add_argument('--dir', default=os.path.join(os.path.dirname(__file__), '..', '..', 'build', 'web', 'site'))
    args = parser.parse_args()
    folder = os.path.abspath(args.dir)
    if not os.path.isfile(os.path.join(folder, 'index.html')):
        sys.exit('serve.py: no index.html in %s (run make web first)' % folder)
    mimetypes.add_type('application/wasm', '.wasm')
    handler = functools.partial(Handler, directory=folder)
    server = http.server.ThreadingHTTPServer((args.bind, args.port), handler)
    print('Serving %s on http://%s:%d/' % (folder, args.bind, server.server_address[1]), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == '__main__':
    main()
