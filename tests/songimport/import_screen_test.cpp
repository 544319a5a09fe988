// The import popup, driven the way a player uses it: a path typed into its field or a URL on the
// content server, the review of the file's parts, the preparation, and every input that must leave a
// clear message and nothing behind.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "audio/midi_player.h"
#include "data/asset_downloader.h"
#include "engine/files.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "platform/net/desktop_file_chooser.h"
#include "songimport/import_screen.h"
#include "songimport/own_songs.h"
#include "tests/download/download_fixture.h"
#include "tests/songimport/midi_writer.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/localization.h"
#include "ui/screen_manager.h"

namespace {

using namespace Kesto::Orvane;
using SongImportTest::MidiFile;
using SongImportTest::MidiTrack;
using State = SongImportController::State;

std::string GameLayoutSong() {
    MidiTrack sound;
    sound.Tempo(0, 500000).TimeSignature(0, 4, 2).Run(0, 16, 480, 480, 48);
    MidiTrack melody;
    melody.Name("Tune").Run(0, 16, 480, 470, 72);
    return MidiFile(1, {sound, melody});
}

// A single-track file: a melody on channel 1, a bass on channel 2, drums on channel 10.
std::string BandSong() {
    MidiTrack all;
    all.Tempo(0, 500000).Program(0, 1, 32).Run(0, 24, 240, 220, 76, 0).Run(0, 12, 480, 480, 28, 1);
    for (int i = 0; i < 24; ++i) all.Note(240u * std::uint32_t(i), 60, 38, 9);
    return MidiFile(0, {all});
}

class ImportScreenTest : public DownloadTest::DownloadFixture {
protected:
    ImportScreenTest() {
        diskFolder = folder.parent_path() / (folder.filename().string() + "-disk");
        std::filesystem::create_directories(diskFolder);
        Boot();
    }
    ~ImportScreenTest() override {
        world->Services().Unregister<Engine::IFileChooser>(&fileChooser);
        std::error_code ec;
        std::filesystem::remove_all(diskFolder, ec);
    }
    void Boot() {
        auto& screens = world->PersistentRoot().AddChild("ScreenManager").AddComponent<Ui::ScreenManager>();
        screens.popupFadeSeconds = 0.0f;
        world->Services().Register<Engine::IFileChooser>(&fileChooser);
        RegisterSongImportScenes(*world);
        world->Step();
    }
    // The game's texts in English, as the popup shows them.
    void LoadTexts() {
        const std::optional<std::string> table = world->GetResources().LoadText("Localization");
        ASSERT_TRUE(table);
        Ui::Localization::Instance().LoadCsv(*table);
    }
    SongImportController& Open() {
        OpenSongImport();
        for (int i = 0; i < 3; ++i) world->Step();
        Engine::Node* root = world->SceneRoot(SongImportController::SCENE_NAME);
        EXPECT_NE(root, nullptr);
        return *root->GetComponentInChildren<SongImportController>();
    }
    std::string OnDisk(const std::string& name, const std::string& bytes) {
        const std::filesystem::path path = diskFolder / name;
        EXPECT_TRUE(Engine::Files::WriteAtomic(path, bytes));
        return path.string();
    }
    void Type(const std::string& text) {
        world->GetInput().QueueText(text);
        world->Step();
        const double t = world->GetTime().RealtimeSinceStartup();
        world->GetInput().QueueKey(Engine::Key::Enter, true, t);
        world->Step();
        world->GetInput().QueueKey(Engine::Key::Enter, false, t);
        world->Step();
    }
    bool Finish(SongImportController& screen) {
        return RunUntil(
            [&] { return screen.CurrentState() != State::Preparing && screen.CurrentState() != State::Reading; });
    }
    // Files the import may have left in the data folder, the download cache's own database aside.
    std::vector<std::string> SongFiles() const {
        std::vector<std::string> names;
        for (const std::string& name : DataFiles())
            if (name != AssetDownloader::DATABASE_FILE && name != "settings.json") names.push_back(name);
        return names;
    }

    std::filesystem::path diskFolder;
    Net::DesktopFileChooser fileChooser;  // the desktop's chooser, as the game registers it
};

TEST_F(ImportScreenTest, AFileTypedIntoTheFieldBecomesAnOwnSongThatSurvivesARestart) {
    SongImportController& screen = Open();
    Type(OnDisk("evening.mid", GameLayoutSong()));
    ASSERT_EQ(screen.CurrentState(), State::Reviewing) << screen.MessageKey();
    EXPECT_TRUE(screen.Analysis().gameLayout);
    EXPECT_EQ(screen.Choice().tickPerTile, 480);
    EXPECT_EQ(screen.MessageKey(), "import_review_layout");
    ASSERT_FALSE(screen.partButtons.empty());
    const std::string firstRow = screen.partButtons[0]->GetNode().GetComponentInChildren<Ui::Label>()->Text();
    EXPECT_NE(firstRow.find("Acoustic Grand Piano"), std::string::npos) << firstRow;
    EXPECT_NE(firstRow.find("16"), std::string::npos) << firstRow;

    screen.ConfirmImport();
    ASSERT_TRUE(Finish(screen));
    ASSERT_EQ(screen.CurrentState(), State::Done) << screen.MessageKey();
    ASSERT_TRUE(screen.Imported());
    const OwnSongEntry added = *screen.Imported();
    EXPECT_EQ(added.name, "evening");  // the file's name: track 0 has none
    EXPECT_EQ(added.tickPerTile, 480);

    // The name can be changed right away in the same field.
    screen.fieldText = "Evening song";
    EXPECT_TRUE(screen.RenameImported());

    Restart();
    ASSERT_EQ(OwnSongs::Instance().List().size(), 1u);
    EXPECT_EQ(OwnSongs::Instance().List()[0].name, "Evening song");
    const std::optional<SongTileData> tiles = OwnSongs::Instance().LoadTiles(added.storeID);
    ASSERT_TRUE(tiles);
    EXPECT_EQ(tiles->titledata->size(), 16u);
    EXPECT_FLOAT_EQ(tiles->BPM, 120.0f);
}

TEST_F(ImportScreenTest, ThePlayerPicksTheMelodyTheDifficultyAndTheDrumsOfAFileWithSeveralParts) {
    SongImportController& screen = Open();
    screen.OpenSource(OnDisk("band.mid", BandSong()));
    ASSERT_EQ(screen.CurrentState(), State::Reviewing);
    const MidiAnalysis& analysis = screen.Analysis();
    ASSERT_EQ(analysis.parts.size(), 3u);
    EXPECT_EQ(screen.Choice().melody, 0);
    EXPECT_EQ(screen.Choice().tickPerTile, 480);  // normal at 120 quarters a minute: a quarter note
    EXPECT_FALSE(screen.SelectMelody(2));         // the drums
    EXPECT_TRUE(screen.SelectMelody(1));
    EXPECT_FALSE(screen.SetTickPerTile(0));
    EXPECT_TRUE(screen.SetDifficulty(ImportDifficulty::Hard));
    EXPECT_EQ(screen.Choice().tickPerTile, 360);
    EXPECT_TRUE(screen.SetDrums(false));
    EXPECT_TRUE(screen.SetDrums(true));

    screen.ConfirmImport();
    ASSERT_TRUE(Finish(screen));
    ASSERT_EQ(screen.CurrentState(), State::Done);
    const std::optional<SongTileData> tiles = OwnSongs::Instance().LoadTiles(screen.Imported()->storeID);
    ASSERT_TRUE(tiles);
    EXPECT_EQ(tiles->titledata->size(), 12u);  // one per bass note
    std::size_t sounded = 0;
    std::size_t drums = 0;
    for (const TileData& tile : *tiles->titledata)
        for (const NoteData& note : tile.notes) {
            EXPECT_NE(note.nodeID, 38);  // drums never sound as piano
            ++(note.nodeID == DRUM_NOTE_BASE + 38 ? drums : sounded);
        }
    EXPECT_EQ(sounded, 24u + 12u);  // the melody's notes too: every pitched note sounds
    EXPECT_EQ(drums, 24u);
}

std::string Caption(const Ui::Button* button) {
    return button->GetNode().IsActiveSelf() ? button->GetNode().GetComponentInChildren<Ui::Label>()->Text()
                                            : std::string();
}

TEST_F(ImportScreenTest, TheReviewSpeaksInAPlayersWordsAndTheNameHasItsOwnStep) {
    LoadTexts();
    SongImportController& screen = Open();
    screen.OpenSource(OnDisk("Blue_Rag.mid", BandSong()));
    ASSERT_EQ(screen.CurrentState(), State::Reviewing);
    const std::string melody = Caption(screen.partButtons[0]);
    const std::string bass = Caption(screen.partButtons[1]);
    const std::string drums = Caption(screen.partButtons[2]);
    EXPECT_NE(melody.find("Melody - Acoustic Grand Piano - 24 notes"), std::string::npos) << melody;
    EXPECT_NE(bass.find("Bass - Acoustic Bass"), std::string::npos) << bass;
    EXPECT_EQ(drums, "Drums - 24 notes");
    for (const std::string& row : {melody, bass, drums})
        for (const char* word : {"Track", "ch", "ticks", "BPM"}) EXPECT_EQ(row.find(word), std::string::npos) << row;
    EXPECT_EQ(screen.lbTickPerTile->Text(), "Normal: one tile per 1/4 note");
    screen.SetDifficulty(ImportDifficulty::Hard);
    EXPECT_EQ(screen.lbTickPerTile->Text(), "Hard: one tile per 3/16 note");
    EXPECT_EQ(Caption(screen.btDrums), "Drums: on");

    // The preview plays the melody's first two bars: the first note now, the other fifteen in time.
    EXPECT_TRUE(screen.PreviewMelody());
    EXPECT_EQ(Kesto::Utils::MidiPlayer::Instance().WaitingNotes(), 15u);

    // The name step: the field holds the proposed name, not the path.
    screen.ChooseName();
    ASSERT_EQ(screen.CurrentState(), State::Naming);
    EXPECT_EQ(screen.fieldText, "Blue Rag");
    EXPECT_EQ(screen.lbHint->Key(), "import_name_prompt");
    EXPECT_FALSE(screen.btOpen->GetNode().IsActiveSelf());
    EXPECT_FALSE(screen.lbTickPerTile->GetNode().IsActiveSelf());
    screen.fieldText = "Blue Rag (band)";
    screen.ConfirmImport();
    ASSERT_TRUE(Finish(screen));
    ASSERT_EQ(screen.CurrentState(), State::Done);
    EXPECT_EQ(screen.Imported()->name, "Blue Rag (band)");
    EXPECT_EQ(screen.Imported()->tickPerTile, 360);
}

TEST_F(ImportScreenTest, ALongFilePlaysTheBarsThePlayerChooses) {
    MidiTrack all;
    all.Tempo(0, 500000).TimeSignature(0, 4, 2).Run(0, 1200, 480, 440, 72, 0);  // ten minutes of quarters
    LoadTexts();
    SongImportController& screen = Open();
    screen.OpenSource(OnDisk("long.mid", MidiFile(0, {all})));
    ASSERT_EQ(screen.CurrentState(), State::Reviewing);
    EXPECT_EQ(screen.Choice().toBar, 90);  // three minutes of 2 s bars
    EXPECT_TRUE(screen.lbStretch->GetNode().IsActiveSelf());
    EXPECT_EQ(screen.lbStretch->Text(), "Bars 1 to 90 of 300 (3:00)");
    EXPECT_TRUE(screen.SetStretch(100, 130));
    EXPECT_EQ(screen.lbStretch->Text(), "Bars 101 to 130 of 300 (1:00)");
    EXPECT_TRUE(screen.SetStretch(290, 400));  // past the end: to the last bar
    EXPECT_EQ(screen.Choice().toBar, 0);
    screen.ConfirmImport();
    ASSERT_TRUE(Finish(screen));
    ASSERT_EQ(screen.CurrentState(), State::Done);
    const std::optional<SongTileData> tiles = OwnSongs::Instance().LoadTiles(screen.Imported()->storeID);
    ASSERT_TRUE(tiles);
    EXPECT_EQ(tiles->titledata->size(), 40u);  // ten bars of quarters
}

TEST_F(ImportScreenTest, TheFileBrowserStartsInTheMusicFolderAndOpensFoldersAndMidiFiles) {
    const std::filesystem::path home = diskFolder / "home";
    for (const char* sub : {"Music/Rags", "Downloads", ".config"}) std::filesystem::create_directories(home / sub);
    OnDisk("home/Music/b.MIDI", GameLayoutSong());
    OnDisk("home/Music/a.mid", BandSong());
    OnDisk("home/Music/notes.txt", "not a song");
    OnDisk("home/Music/.hidden.mid", BandSong());
    for (int i = 0; i < 9; ++i) OnDisk("home/Music/Rags/rag" + std::to_string(i) + ".mid", BandSong());
    const char* before = std::getenv("HOME");
    const std::string saved = before ? before : "";
    setenv("HOME", home.c_str(), 1);
    SongImportController& screen = Open();
    if (before)
        setenv("HOME", saved.c_str(), 1);
    else
        unsetenv("HOME");

    EXPECT_EQ(screen.Browser().Folder(), home / "Music");
    std::vector<std::string> rows;
    for (const Ui::Button* row : screen.partButtons) rows.push_back(Caption(row));
    EXPECT_EQ(rows, (std::vector<std::string>{"import_folder_up", "Rags/", "a.mid", "b.MIDI", "", "", "", ""}))
        << "the way up, folders, then MIDI files by name";
    int places = 0;
    for (const Ui::Button* place : screen.placeButtons) places += place->GetNode().IsActiveSelf() ? 1 : 0;
    EXPECT_EQ(places, 3);  // Music, Downloads, home

    ASSERT_TRUE(screen.ChooseEntry(1));
    EXPECT_EQ(screen.Browser().Folder(), home / "Music" / "Rags");
    EXPECT_EQ(Caption(screen.partButtons[7]), "rag6.mid");  // eight rows a page, the way up first
    screen.TurnPage(1);
    EXPECT_EQ(Caption(screen.partButtons[0]), "rag7.mid");
    EXPECT_EQ(Caption(screen.partButtons[2]), "");
    screen.TurnPage(-1);
    ASSERT_TRUE(screen.ChooseEntry(0));  // up again
    EXPECT_EQ(screen.Browser().Folder(), home / "Music");
    ASSERT_TRUE(screen.ChooseEntry(2));
    EXPECT_EQ(screen.CurrentState(), State::Reviewing);
    EXPECT_EQ(screen.Analysis().parts.size(), 3u);
}

TEST_F(ImportScreenTest, AFolderTypedIntoTheFieldOpensItsListingAndAFolderWithoutSongsSaysSo) {
    LoadTexts();
    OnDisk("songs/rag.mid", BandSong());
    std::filesystem::create_directories(diskFolder / "empty" / "Old");
    SongImportController& screen = Open();
    Type((diskFolder / "songs").string());
    EXPECT_EQ(screen.CurrentState(), State::Choosing) << screen.MessageKey();
    EXPECT_TRUE(screen.MessageKey().empty()) << screen.MessageKey();
    EXPECT_EQ(screen.Browser().Folder(), diskFolder / "songs");
    EXPECT_EQ(Caption(screen.partButtons[1]), "rag.mid");
    EXPECT_FALSE(screen.lbEmpty->GetNode().IsActiveSelf());

    // A folder with only a subfolder: the way up, the subfolder, and the line under them.
    screen.OpenSource((diskFolder / "empty").string() + "/");
    EXPECT_EQ(screen.Browser().Folder(), diskFolder / "empty");  // the trailing slash dropped
    EXPECT_EQ(Caption(screen.partButtons[0]), "Up one folder");
    EXPECT_EQ(Caption(screen.partButtons[1]), "Old/");
    EXPECT_FALSE(screen.partButtons[2]->GetNode().IsActiveSelf());
    ASSERT_TRUE(screen.lbEmpty->GetNode().IsActiveSelf());
    EXPECT_EQ(screen.lbEmpty->Text(), "No MIDI files in this folder");
    EXPECT_FLOAT_EQ(screen.lbEmpty->GetNode().transform.position.y,
                    screen.partButtons[2]->GetNode().transform.position.y);

    // From the review, a folder typed over the file's path opens that folder too.
    screen.OpenSource((diskFolder / "songs" / "rag.mid").string());
    ASSERT_EQ(screen.CurrentState(), State::Reviewing);
    screen.OpenSource((diskFolder / "empty").string());
    EXPECT_EQ(screen.CurrentState(), State::Choosing);
    EXPECT_TRUE(screen.lbEmpty->GetNode().IsActiveSelf());
}

TEST_F(ImportScreenTest, BackStepsKeepWhatThePlayerChose) {
    LoadTexts();
    const std::string rag = OnDisk("songs/Blue_Rag.mid", BandSong());
    const std::string other = OnDisk("songs/Other.mid", BandSong());
    SongImportController& screen = Open();
    screen.BrowseTo(diskFolder / "songs");
    EXPECT_FALSE(screen.btBack->GetNode().IsActiveSelf());  // nothing to go back to
    ASSERT_TRUE(screen.ChooseEntry(1));
    ASSERT_EQ(screen.CurrentState(), State::Reviewing);
    const ImportChoice proposed = screen.Choice();
    ASSERT_TRUE(screen.SelectMelody(1));  // the bass
    ASSERT_TRUE(screen.SetDifficulty(ImportDifficulty::Hard));
    ASSERT_TRUE(screen.SetDrums(false));
    const ImportChoice chosen = screen.Choice();
    ASSERT_NE(chosen.melody, proposed.melody);

    screen.ChooseName();
    screen.fieldText = "Bass rag";
    ASSERT_TRUE(screen.btBack->GetNode().IsActiveSelf());
    ASSERT_TRUE(screen.GoBack());
    EXPECT_EQ(screen.CurrentState(), State::Reviewing);
    EXPECT_EQ(screen.fieldText, rag);
    EXPECT_EQ(screen.Choice().melody, chosen.melody);
    EXPECT_EQ(screen.Choice().difficulty, ImportDifficulty::Hard);
    EXPECT_FALSE(screen.Choice().drums);
    screen.ChooseName();
    EXPECT_EQ(screen.fieldText, "Bass rag");

    // Back twice: the browser in its folder; the same file opened again has the same choices and name.
    ASSERT_TRUE(screen.GoBack());
    ASSERT_TRUE(screen.GoBack());
    EXPECT_EQ(screen.CurrentState(), State::Choosing);
    EXPECT_EQ(screen.Browser().Folder(), diskFolder / "songs");
    EXPECT_EQ(Caption(screen.partButtons[1]), "Blue_Rag.mid");
    ASSERT_TRUE(screen.ChooseEntry(1));
    EXPECT_EQ(screen.Choice().melody, chosen.melody);
    EXPECT_EQ(screen.Choice().tickPerTile, chosen.tickPerTile);
    EXPECT_FALSE(screen.Choice().drums);
    screen.ChooseName();
    EXPECT_EQ(screen.fieldText, "Bass rag");
    screen.ConfirmImport();
    ASSERT_TRUE(Finish(screen));
    ASSERT_EQ(screen.CurrentState(), State::Done);
    EXPECT_EQ(screen.Imported()->name, "Bass rag");
    EXPECT_EQ(screen.Imported()->tickPerTile, chosen.tickPerTile);
    EXPECT_FALSE(screen.btBack->GetNode().IsActiveSelf());  // the song is in: rename or play
    screen.ClosePopup();
    world->Step();

    // Another file starts from its own proposal.
    SongImportController& again = Open();
    again.OpenSource(rag);
    ASSERT_TRUE(again.GoBack());
    again.OpenSource(other);
    ASSERT_EQ(again.CurrentState(), State::Reviewing);
    EXPECT_EQ(again.Choice().melody, proposed.melody);
    EXPECT_TRUE(again.Choice().drums);
}

TEST_F(ImportScreenTest, AnOwnSongOpenedForEditingIsRenamedAndDeleted) {
    SongImportController& importer = Open();
    importer.OpenSource(OnDisk("keep.mid", GameLayoutSong()));
    importer.ConfirmImport();
    ASSERT_TRUE(Finish(importer));
    ASSERT_EQ(importer.CurrentState(), State::Done);
    const std::string storeID = importer.Imported()->storeID;
    importer.ClosePopup();
    world->Step();
    world->Step();

    OpenOwnSongEditor(storeID);
    for (int i = 0; i < 3; ++i) world->Step();
    SongImportController& editor =
        *world->SceneRoot(SongImportController::SCENE_NAME)->GetComponentInChildren<SongImportController>();
    ASSERT_EQ(editor.CurrentState(), State::Editing);
    EXPECT_EQ(editor.fieldText, "keep");
    EXPECT_TRUE(editor.btDelete->GetNode().IsActiveSelf());
    world->GetInput().QueueDroppedFile(OnDisk("other.mid", BandSong()));  // ignored while editing
    world->Step();
    EXPECT_EQ(editor.CurrentState(), State::Editing);
    const double t = world->GetTime().RealtimeSinceStartup();
    for (int i = 0; i < 4; ++i) {
        world->GetInput().QueueKey(Engine::Key::Backspace, true, t);
        world->Step();
        world->GetInput().QueueKey(Engine::Key::Backspace, false, t);
        world->Step();
    }
    Type("Kept tune");
    EXPECT_EQ(OwnSongs::Instance().Find(storeID)->name, "Kept tune");
    EXPECT_EQ(editor.MessageKey(), "import_renamed");

    EXPECT_TRUE(editor.DeleteImported());
    world->Step();
    world->Step();
    EXPECT_EQ(world->SceneRoot(SongImportController::SCENE_NAME), nullptr);
    EXPECT_TRUE(OwnSongs::Instance().List().empty());
    EXPECT_TRUE(SongFiles() == std::vector<std::string>{OwnSongs::FILE_NAME});
}

TEST_F(ImportScreenTest, AFileDroppedOnTheWindowIsRead) {
    SongImportController& screen = Open();
    world->GetInput().QueueDroppedFile(OnDisk("dropped song.mid", BandSong()));
    world->Step();
    EXPECT_EQ(screen.CurrentState(), State::Reviewing) << screen.MessageKey();
    EXPECT_EQ(screen.Analysis().parts.size(), 3u);
    // A desktop's file address, escapes and all, read over the file under review.
    screen.fieldText.clear();
    Type("file://" + (diskFolder / "").string() + "dropped%20song.mid");
    EXPECT_EQ(screen.CurrentState(), State::Reviewing) << screen.MessageKey();
    EXPECT_EQ(screen.fieldText, (diskFolder / "dropped song.mid").string());
    world->Step();
    EXPECT_TRUE(world->GetInput().DroppedFiles().empty());  // a drop is seen in one frame only
}

// A stand-in for the desktop's dialog program: records its arguments, then answers like the real one.
class FakeChooser {
public:
    FakeChooser(const std::filesystem::path& folder, const std::string& answer, int exitCode)
        : bin(folder / "bin"),
          arguments(folder / "arguments.txt"),
          oldPath(std::getenv("PATH") ? std::getenv("PATH") : "") {
        std::filesystem::create_directories(bin);
        const std::filesystem::path program = bin / "zenity";
        EXPECT_TRUE(Engine::Files::WriteAtomic(program, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" +
                                                            arguments.string() +
                                                            "'; done\n"
                                                            "printf '%s\\n' '" +
                                                            answer + "'\nexit " + std::to_string(exitCode) + "\n"));
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        ::setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
    }
    ~FakeChooser() { ::setenv("PATH", oldPath.c_str(), 1); }
    std::vector<std::string> Arguments() const {
        std::vector<std::string> lines;
        std::istringstream in(Engine::Files::Read(arguments).value_or(""));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

private:
    std::filesystem::path bin;
    std::filesystem::path arguments;
    std::string oldPath;
};

TEST_F(ImportScreenTest, TheDesktopFileChooserHandsOverThePathItWasGivenWithoutAShell) {
    // A name a shell would split and expand; the chooser passes it on untouched.
    const std::string chosen = OnDisk("my song $(echo x) & more.mid", GameLayoutSong());
    for (int exitCode : {1, 0}) {
        SCOPED_TRACE(exitCode == 0 ? "chosen" : "cancelled");
        FakeChooser program(diskFolder / ("chooser" + std::to_string(exitCode)), chosen, exitCode);
        SongImportController& screen = Open();
        ASSERT_TRUE(screen.btBrowse->GetNode().IsActiveSelf());
        screen.BrowseFiles();
        ASSERT_TRUE(RunUntil([&] { return !screen.IsBrowsing(); }));
        world->Step();
        if (exitCode != 0) {
            EXPECT_EQ(screen.CurrentState(), State::Choosing);
            screen.ClosePopup();
            world->Step();
            world->Step();
            continue;
        }
        EXPECT_EQ(screen.CurrentState(), State::Reviewing) << screen.MessageKey();
        EXPECT_EQ(screen.fieldText, chosen);
        const std::vector<std::string> arguments = program.Arguments();
        ASSERT_EQ(arguments.size(), 3u);
        EXPECT_EQ(arguments[0], "--file-selection");
        EXPECT_EQ(arguments[1], "--title=import_title");
        EXPECT_EQ(arguments[2], "--file-filter=*.mid *.midi *.MID *.MIDI");
    }
}

TEST_F(ImportScreenTest, ASongOnTheContentServerIsDownloadedOnceAndServedFromTheCacheAfterwards) {
    server.SetFile("tune.mid", GameLayoutSong());
    const std::string url = server.Url("/files/tune.mid");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        SongImportController& screen = Open();
        screen.OpenSource(url);
        ASSERT_TRUE(Finish(screen));
        ASSERT_EQ(screen.CurrentState(), State::Reviewing) << screen.MessageKey();
        screen.ConfirmImport();
        ASSERT_TRUE(Finish(screen));
        ASSERT_EQ(screen.CurrentState(), State::Done);
        EXPECT_EQ(screen.Imported()->source, url);
        EXPECT_EQ(screen.Imported()->name, "tune");  // the address's file name: track 0 has no name
        screen.ClosePopup();
        world->Step();
        world->Step();
    }
    EXPECT_EQ(server.Hits("tune.mid"), 1);
    EXPECT_EQ(OwnSongs::Instance().List().size(), 2u);
}

TEST_F(ImportScreenTest, BadInputShowsItsMessageAndKeepsNothing) {
    server.SetFile("notes.txt", "these are not notes");
    MidiTrack conductor;
    conductor.Tempo(0, 500000);
    const std::string good = GameLayoutSong();
    struct Case {
        const char* name;
        std::string source;
        std::string message;
        bool stall;
    };
    const Case cases[] = {
        {"not a MIDI file", OnDisk("letter.mid", "Dear friend,\nhere is the song.\n"), "import_error_not_midi", false},
        {"truncated", OnDisk("cut.mid", good.substr(0, good.size() / 2)), "import_error_damaged", false},
        {"no notes", OnDisk("silent.mid", MidiFile(1, {conductor})), "import_error_no_notes", false},
        {"no such file", (diskFolder / "missing.mid").string(), "import_error_read", false},
        {"download refused", server.Url("/files/absent.mid"), "import_error_download", false},
        {"server down", "http://127.0.0.1:" + std::to_string(DownloadTest::ClosedPort()) + "/a.mid",
         "import_error_download", false},
        {"downloaded text", server.Url("/files/notes.txt"), "import_error_not_midi", false},
        {"stalled download", server.Url("/stall"), "import_error_stalled", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SongImportController& screen = Open();
        screen.OpenSource(c.source);
        if (c.stall) {
            ASSERT_TRUE(RunUntil([&] { return server.stallRequests.load() > 0; }));
            Advance(SongImportController::DOWNLOAD_TIMEOUT + 1.0);
        }
        ASSERT_TRUE(Finish(screen));
        EXPECT_EQ(screen.CurrentState(), State::Failed);
        EXPECT_EQ(screen.MessageKey(), c.message);
        EXPECT_FALSE(screen.lbMessage->Text().empty());
        EXPECT_TRUE(OwnSongs::Instance().List().empty());
        EXPECT_TRUE(SongFiles().empty()) << SongFiles().front();
        screen.ClosePopup();
        world->Step();
        world->Step();
    }
}

}  // namespace
