// Movies in headless runs of a small game: the MOVIE tag's request, the pictures drawn into
// the game's screen (scaled to the window's width and centred), the player's input on a
// movie, MovieMode 2, and damaged or unplayable files, which end the movie and let the
// script go on.
#include "E2eSupport.h"
#include "ScreenCheck.h"

#include "../systemDLL/sound/WavFixture.h"
#include "MovieEncoder.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <unistd.h>

using e2e::Scratch;

namespace {

constexpr int kFrames = 50; // 2 s at 25 frames a second

std::string fileBytes(const std::string& path) { return e2e::readFile(path); }

// The clip every case plays, encoded once: 640 x 480 MPEG-1 with MP2 sound.
const std::string& clip() {
    static const std::string bytes = [] {
        movie::Options o;
        o.seconds = kFrames / 25.0;
        const std::string path = (std::filesystem::temp_directory_path() / ("vn-movierun-clip-" + std::to_string(getpid()) + ".mpg")).string();
        std::string error;
        if (!movie::write(path, o, error))
            return std::string();
        std::string b = fileBytes(path);
        std::filesystem::remove(path);
        return b;
    }();
    return bytes;
}

// A short uncompressed AVI whose headers claim side x side.
std::string claimingAvi(uint32_t side) {
    movie::Options o;
    o.seconds = 0.4;
    o.container = "avi";
    // Uncompressed: the pictures' size is only what the headers say.
    o.videoCodec = "rawvideo";
    o.width = 64;
    o.height = 48;
    o.audio = false;
    const std::string path = (std::filesystem::temp_directory_path() / ("vn-movierun-huge-" + std::to_string(getpid()) + ".avi")).string();
    std::string error;
    if (!movie::write(path, o, error))
        return {};
    std::string b = fileBytes(path);
    std::filesystem::remove(path);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    // avih: dwWidth and dwHeight are its 9th and 10th words; strf (a BITMAPINFOHEADER):
    // biWidth and biHeight follow biSize.
    const size_t avih = b.find("avih");
    const size_t strf = b.find("strf");
    if (avih == std::string::npos || strf == std::string::npos)
        return {};
    put32(avih + 8 + 32, side);
    put32(avih + 8 + 36, side);
    put32(strf + 8 + 4, side);
    put32(strf + 8 + 8, side);
    return b;
}

// A short uncompressed AVI whose pictures claim a codec nobody has ("ZZZZ").
std::string unknownCodecAvi() {
    std::string b = claimingAvi(64);
    // The handler of the stream header and the compression of its format.
    for (const char* chunk : {"strh", "strf"}) {
        const size_t at = b.find(chunk);
        if (at == std::string::npos)
            return {};
        const size_t field = std::string_view(chunk) == "strh" ? at + 8 + 4 : at + 8 + 16;
        b.replace(field, 4, "ZZZZ");
    }
    return b;
}

std::string wavBytes() {
    wavfixture::WavLayout layout;
    layout.rate = 22050;
    layout.channels = 1;
    layout.pcm = wavfixture::sinePcm(22050, 1, 22050, 440, 8000);
    const std::vector<uint8_t> bytes = wavfixture::buildWav(layout);
    return std::string(bytes.begin(), bytes.end());
}

struct MovieGameRun {
    e2e::Outcome outcome;
    std::vector<std::string> trace;
    std::string folded; // the trace without times, one line each
};

// A game whose start script is `script`, with mpeg\<name> (the default movie folder) holding
// `movie`, played with acts.
MovieGameRun play(const Scratch& s, const std::string& script, const std::string& name, const std::string& movie,
         const std::string& acts, const std::string& settings = "") {
    s.write("config/korvane/movierun.ini", "[General]\nMessageSpeed=1\n" + settings);
    s.writeGameText("game/game.ini", "[設定]\nname\t=\tmovierun\nstart\t=\tstart.txt\n");
    s.writeGameText("game/script/start.txt", script);
    if (!name.empty())
        s.write("game/mpeg/" + name, movie);
    s.write("play.acts", acts);
    MovieGameRun r;
    r.outcome = e2e::runVnplay({"--headless", "--autoplay", s.file("play.acts"), "--trace", s.file("trace"),
                                s.file("game")},
                               s.file("err"));
    r.trace = e2e::lines(e2e::readFile(s.file("trace")));
    r.folded = e2e::join(e2e::withoutTimes(r.trace));
    return r;
}

e2e::MovieLine movieLine(const MovieGameRun& r) {
    for (const std::string& line : r.trace)
        if (const e2e::MovieLine m = e2e::parseMovie(line); m.valid)
            return m;
    return {};
}

// The pattern's quarters and the moving square of frame n, drawn over the rectangle.
void expectPattern(const QImage& shot, QRect place, int frame) {
    ASSERT_EQ(shot.size(), QSize(800, 600));
    const double sx = place.width() / 640.0, sy = place.height() / 480.0;
    const QPoint quarters[4] = {{160, 120}, {480, 120}, {160, 360}, {480, 360}};
    for (int q = 0; q < 4; ++q) {
        const QPoint p(place.left() + int(quarters[q].x() * sx), place.top() + int(quarters[q].y() * sy));
        const movie::Rgb c = movie::Quarters[q];
        EXPECT_TRUE(e2e::near(shot.pixelColor(p), QColor(c.r, c.g, c.b), 24))
            << "quarter " << q << " at " << p.x() << ", " << p.y() << ": " << e2e::describe(shot.pixelColor(p));
    }
    const int squareX = (frame * 4) % (640 - 60) + 30;
    const QPoint square(place.left() + int(squareX * sx), place.top() + int(240 * sy));
    EXPECT_TRUE(e2e::near(shot.pixelColor(square), Qt::white, 24))
        << "square at " << square.x() << ", " << square.y() << ": " << e2e::describe(shot.pixelColor(square));
}

} // namespace

TEST(MovieRun, PlaysToTheEndScaledToTheWindowAndTheScriptGoesOn) {
    ASSERT_FALSE(clip().empty());
    Scratch s;
    const MovieGameRun r = play(s, "<MOVIE src=\"clip\">\nafter<P>\n", "clip.mpg", clip(),
                       "capture movie 25 mid.png\nwait movie\nscreenshot after.png\nclick\n");
    EXPECT_EQ(r.outcome.exitCode, 0) << r.outcome.errors;
    EXPECT_NE(r.folded.find("wait\tmovie\ninput\twait movie\nmovie\tmpeg\\\\\\\\clip.*\t640\t480\t50 frames\tend\n"
                            "tag\tffff\tafter\n"),
              std::string::npos)
        << r.folded;
    // Played to its end, the movie lasts at least as long as its pictures and its sound: the
    // last picture stays for its time (a busy machine only makes it longer).
    for (const std::string& line : r.trace)
        if (line.rfind("movie\t", 0) == 0) {
            const std::vector<std::string> f = e2e::fields(line);
            ASSERT_GE(f.size(), 8u) << line;
            EXPECT_GE(std::stoi(f[6]), kFrames * 1000 / 25) << line;
        }
    // 640 x 480 in 800 x 600: 800 x 600 at (0, 0).
    expectPattern(QImage(QString::fromStdString(s.file("mid.png"))), QRect(0, 0, 800, 600), 25);
    // Once it is over, the game's own picture is back (nothing was drawn: black).
    const QImage after(QString::fromStdString(s.file("after.png")));
    EXPECT_EQ(e2e::countNear(after, QRect(0, 0, 800, 400), QColor(220, 40, 40), 40), 0);
}

TEST(MovieRun, OffsetsMoveTheCentredPicture) {
    Scratch s;
    const MovieGameRun r = play(s, "<MOVIE src=\"clip\" sentery=\"20\">\n<P>\n", "clip.mpg", clip(),
                       "capture movie 10 mid.png\nwait movie\nclick\n");
    EXPECT_EQ(r.outcome.exitCode, 0) << r.outcome.errors;
    const QImage mid(QString::fromStdString(s.file("mid.png")));
    expectPattern(mid, QRect(0, 20, 800, 600), 10);
    // Above it the screen as it was; the red quarter begins at row 20 and ends at 319.
    EXPECT_EQ(e2e::countNear(mid, QRect(0, 0, 400, 20), QColor(220, 40, 40), 40), 0);
    EXPECT_TRUE(e2e::near(mid.pixelColor(300, 22), QColor(220, 40, 40), 24)) << e2e::describe(mid.pixelColor(300, 22));
    EXPECT_TRUE(e2e::near(mid.pixelColor(300, 316), QColor(220, 40, 40), 24)) << e2e::describe(mid.pixelColor(300, 316));
    EXPECT_TRUE(e2e::near(mid.pixelColor(300, 324), QColor(40, 40, 220), 24)) << e2e::describe(mid.pixelColor(300, 324));
}

// Space or a right click pauses: the screen stays on one picture however long the player
// waits; the same again resumes, and the movie still comes to its end with every frame.
TEST(MovieRun, SpaceOrRightClickPausesAndResumes) {
    for (const char* act : {"key space", "rclick"}) {
        SCOPED_TRACE(act);
        Scratch s;
        const std::string a(act);
        const MovieGameRun r = play(s, "<MOVIE src=\"clip\">\n<P>\n", "clip.mpg", clip(),
                                    a + "\nscreenshot p1.png\nsleep 400\nscreenshot p2.png\n" + a +
                                        "\nwait movie\nclick\n");
        EXPECT_EQ(r.outcome.exitCode, 0) << r.outcome.errors;
        const QImage p1(QString::fromStdString(s.file("p1.png")));
        const QImage p2(QString::fromStdString(s.file("p2.png")));
        ASSERT_EQ(p1.size(), QSize(800, 600));
        EXPECT_TRUE(p1 == p2);
        EXPECT_GT(e2e::countNear(p1, QRect(0, 0, 400, 200), QColor(220, 40, 40), 30), 1000);
        EXPECT_NE(r.folded.find("movie\tmpeg\\\\\\\\clip.*\t640\t480\t50 frames\tend\n"), std::string::npos) << r.folded;
    }
}

// How the player's input and the settings end a movie, each as one trace line.
struct EndCase {
    const char* name;
    const char* script;
    const char* acts;
    const char* settings;
    const char* expected; // the folded movie line's end: what follows "640\t480\t" or the name
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class MovieEnds : public ::testing::TestWithParam<EndCase> {};

TEST_P(MovieEnds, AsThePlayerAndTheSettingsSay) {
    const EndCase& c = GetParam();
    Scratch s;
    const MovieGameRun r = play(s, c.script, "clip.mpg", clip(), c.acts, c.settings);
    EXPECT_EQ(r.outcome.exitCode, 0) << r.outcome.errors;
    EXPECT_NE(r.folded.find(c.expected), std::string::npos) << r.folded;
    EXPECT_NE(r.folded.find("tag\tffff\tafter\n"), std::string::npos) << r.folded;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MovieEnds,
    ::testing::Values(
        EndCase{"ClickSkipsWithSkip", "<MOVIE src=\"clip\" skip=\"1\">\nafter<P>\n", "click\nclick\n", "",
                "wait\tmovie\ninput\tclick\nmovie\tmpeg\\\\\\\\clip.*\t640\t480\tskip\n"},
        EndCase{"ClickSkipsWithOpt", "<CALC work=\"seen\" operator=\"1\">\n<MOVIE src=\"clip\" opt=\"seen\">\nafter<P>\n",
                "click\nclick\n", "", "input\tclick\nmovie\tmpeg\\\\\\\\clip.*\t640\t480\tskip\n"},
        EndCase{"ClickSkipsWithMovieSkip", "<MOVIE src=\"clip\">\nafter<P>\n", "click\nclick\n", "MovieSkip=1\n",
                "input\tclick\nmovie\tmpeg\\\\\\\\clip.*\t640\t480\tskip\n"},
        // Without skip, opt or MovieSkip (opt 0) the click is lost and the movie plays on.
        EndCase{"ClickDoesNothingOtherwise", "<MOVIE src=\"clip\" opt=\"0\">\nafter<P>\n", "click\nwait movie\nclick\n",
                "", "input\tclick\ninput\twait movie\nmovie\tmpeg\\\\\\\\clip.*\t640\t480\t50 frames\tend\n"},
        // MovieMode 2: at once, no wait.
        EndCase{"MovieModeTwoPlaysNothing", "<MOVIE src=\"clip\">\nafter<P>\n", "click\n", "MovieMode=2\n",
                "tag\t5004\t<MOVIE src=\"clip\">\nmovie\tmpeg\\\\\\\\clip.*\t0\t0\toff\ntag\tffff\tafter\n"},
        // A name with a backslash is used as it stands.
        EndCase{"NameWithBackslash", "<MOVIE src=\"mpeg\\clip.mpg\" skip=\"1\">\nafter<P>\n", "click\nclick\n", "",
                "movie\tmpeg\\\\clip.mpg\t640\t480\tskip\n"}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// Files that are not what their name says, or are damaged: the movie ends (after what can
// be shown), the script goes on, and a format that cannot be decoded is named on stderr and
// in the trace.
struct BadCase {
    const char* name;
    const char* file;
    std::string (*bytes)();
    const char* how;
    const char* reported; // what the "movie-error" line and stderr say; null: nothing is said
    int minFrames;  // at least this many shown + dropped
    int maxFrames;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadMovies : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadMovies, EndTheMovieAndTheScriptGoesOn) {
    const BadCase& c = GetParam();
    const std::string bytes = c.bytes();
    ASSERT_FALSE(bytes.empty());
    Scratch s;
    // A movie that shows nothing ends at once: no wait for it.
    const std::string acts = std::string(c.how) == "end" ? "wait movie\nclick\n" : "click\n";
    const MovieGameRun r = play(s, "<MOVIE src=\"clip\">\nafter<P>\n", c.file, bytes, acts);
    EXPECT_EQ(r.outcome.exitCode, 0) << r.outcome.errors;
    const e2e::MovieLine m = movieLine(r);
    ASSERT_TRUE(m.valid) << r.folded;
    EXPECT_EQ(m.how, c.how);
    EXPECT_GE(m.shown + m.dropped, c.minFrames);
    EXPECT_LE(m.shown + m.dropped, c.maxFrames);
    if (c.reported) {
        EXPECT_NE(r.folded.find("movie-error\tmpeg\\\\\\\\clip.*\t" + std::string(c.reported)), std::string::npos)
            << r.folded;
        EXPECT_NE(r.outcome.errors.find(c.reported), std::string::npos) << r.outcome.errors;
    } else {
        EXPECT_EQ(r.folded.find("movie-error"), std::string::npos) << r.folded;
        EXPECT_EQ(r.outcome.errors.find("movie "), std::string::npos) << r.outcome.errors;
    }
    EXPECT_NE(r.folded.find("tag\tffff\tafter\n"), std::string::npos) << r.folded;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadMovies,
    ::testing::Values(
        BadCase{"Truncated", "clip.mpg", [] { return clip().substr(0, clip().size() / 2); }, "end", nullptr, 10,
                kFrames - 1},
        BadCase{"BrokenInTheMiddle", "clip.mpg",
                [] {
                    std::string b = clip();
                    for (size_t i = b.size() / 2; i < b.size() / 2 + 3000 && i < b.size(); ++i)
                        b[i] = static_cast<char>(i * 37);
                    return b;
                },
                "end", nullptr, kFrames / 2, kFrames},
        BadCase{"NotAMovie", "clip.mpg", [] { return std::string(4000, 'x'); }, "error", "the stream information cannot be read", 0, 0},
        BadCase{"SoundWithoutPictures", "clip.avi", &wavBytes, "error", "no video stream", 0, 0},
        // FFmpeg itself gives up on this size, and the movie is refused.
        BadCase{"ClaimsHugePictures", "clip.avi", [] { return claimingAvi(65535); }, "error", "the picture has no usable size", 0,
                0},
        BadCase{"UnknownCodec", "clip.avi", &unknownCodecAvi, "error",
                "the installed FFmpeg cannot decode none (ZZZZ)", 0, 0},
        BadCase{"ClaimsPicturesBeyondTheLimit", "clip.avi", [] { return claimingAvi(5000); }, "error",
                "the picture size 5000 x 5000 is refused", 0, 0},
        BadCase{"UnknownExtension", "clip.xyz", [] { return clip(); }, "error", nullptr, 0, 0},
        BadCase{"Missing", "other.mpg", [] { return clip(); }, "error", nullptr, 0, 0}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// A quit during a movie ends it and the run.
TEST(MovieRun, QuitEndsAPlayingMovie) {
    Scratch s;
    const MovieGameRun r = play(s, "<MOVIE src=\"clip\">\nafter<P>\n", "clip.mpg", clip(), "answer yes\nquit\n");
    EXPECT_EQ(r.outcome.exitCode, 0) << r.outcome.errors;
    const e2e::MovieLine m = movieLine(r);
    ASSERT_TRUE(m.valid) << r.folded;
    EXPECT_EQ(m.how, "skip");
    EXPECT_EQ(r.folded.find("tag\tffff\tafter\n"), std::string::npos) << r.folded;
    ASSERT_FALSE(r.trace.empty());
    EXPECT_EQ(r.trace.back(), "end\tquit");
}
