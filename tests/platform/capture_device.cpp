/*
 * Plays synthesised speech into ALSA's default capture device, so that dictation can be tested
 * without a sound card. The constructor makes the samples, two named pipes and an ALSA
 * configuration, then starts two threads. The feeder writes silence and speech into the microphone
 * pipe at real pace, while the drainer empties the pipe into which the plugin copies what it
 * captured. Both threads wait in open() until the device is opened, and the destructor has to wake
 * them before it can join them. The functions at the end give the words to compare with what was
 * heard.
 */
#include "platform/capture_device.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "domain/base/text.h"
#include "platform/alsa_voice_dictation.h"
#include "platform/pocket_sphinx_decoder.h"

namespace tarnix::testing {

namespace {

// Each write of the feeder is the size of one dictation read, so the two must change together.
constexpr std::size_t chunkFrames = AlsaVoiceDictation::framesPerRead;
constexpr int sampleRate = PocketSphinxDecoder::sampleRate;

// A write into a pipe whose reader went answers EPIPE on this thread
// instead of ending the process.
void blockPipeSignal() {
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
}

// Opening one end of a pipe waits for the other: this opening, which never
// waits, ends such a wait.
void openAndClose(const std::filesystem::path& pipe, int flags) {
    // A read end opens at once even with no writer. A write end with no reader fails instead,
    // which is harmless here: nobody was waiting.
    const int fd = ::open(pipe.c_str(), flags | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
}

} // namespace

CaptureDevice::CaptureDevice(const std::string& words, double before)
    : configPath_("ALSA_CONFIG_PATH", config().string()),
      silenceBefore_(static_cast<std::size_t>(before * sampleRate)) {
    // The samples are raw, without a header, so the whole file can be copied into speech_ as it
    // is. They are little-endian, and memcpy takes them in the machine's own byte order.
    const std::filesystem::path spoken = folder_ / "spoken.wav";
    const std::filesystem::path samples = folder_ / "speech.raw";
    const std::string command =
        format("espeak-ng -s 140 -w '%s' '%s' && sox -D '%s' -r %d -c 1 -b 16 -e signed-integer -L -t raw '%s'",
               spoken.c_str(), words.c_str(), spoken.c_str(), sampleRate, samples.c_str());
    if (std::system(command.c_str()) != 0) throw std::runtime_error("could not make the speech: " + command);
    std::ifstream in(samples, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    speech_.resize(bytes.size() / sizeof(std::int16_t));
    std::memcpy(speech_.data(), bytes.data(), speech_.size() * sizeof(std::int16_t));

    for (const char* pipe : {"microphone", "recorded"})
        if (::mkfifo((folder_ / pipe).c_str(), 0600) != 0) throw std::runtime_error("could not make a pipe");
    writeConfig(folder_ / "microphone", folder_ / "recorded");
    // The pipes must exist before the threads start: the drainer gives up for good when its open
    // fails.
    feeder_ = std::thread([this] { feed(); });
    drainer_ = std::thread([this] { drain(); });
}

// The infile names a pipe that is not created here, so the device is configured but has nothing to
// open. No thread starts either, and the destructor then has nothing to wake or join.
CaptureDevice::CaptureDevice(Missing) : configPath_("ALSA_CONFIG_PATH", config().string()) {
    writeConfig(folder_ / "microphone", "/dev/null");
}

CaptureDevice::~CaptureDevice() {
    stopping_ = true;
    // A thread may be just about to open its pipe: ask until both ended.
    while (feeder_.joinable() && !(feederDone_ && drainerDone_)) {
        // Each call opens the end opposite to the one its thread waits for: the feeder writes to
        // the microphone, the drainer reads what was recorded.
        openAndClose(folder_ / "microphone", O_RDONLY);
        openAndClose(folder_ / "recorded", O_WRONLY);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (feeder_.joinable()) feeder_.join();
    if (drainer_.joinable()) drainer_.join();
}

// The exclamation mark makes this definition replace any earlier default device instead of being
// merged with it. The null slave stands where the hardware would be, so the sound comes from the
// infile alone.
void CaptureDevice::writeConfig(const std::filesystem::path& infile, const std::filesystem::path& outfile) const {
    std::ofstream(config()) << format("# The default device is ALSA's file plugin: what it captures comes from\n"
                                      "# the infile, and what it captured goes to the file.\n"
                                      "pcm.!default {\n"
                                      "    type file\n"
                                      "    slave.pcm { type null }\n"
                                      "    infile \"%s\"\n"
                                      "    file \"%s\"\n"
                                      "    format \"raw\"\n"
                                      "}\n",
                                      infile.c_str(), outfile.c_str());
}

double CaptureDevice::speechSeconds() const { return static_cast<double>(speech_.size()) / sampleRate; }

// The feeder sets this anew at each opening, hence the lock; it is empty until the first one.
std::optional<CaptureDevice::Clock::time_point> CaptureDevice::opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
}

// Tells when the last speech sample is due, counted from the latest opening. With 2 seconds of
// silence and 1.5 of speech, that is 3.5 seconds after it. An opening at or before openedAfter
// counts as an earlier one and gives nothing.
std::optional<CaptureDevice::Clock::time_point> CaptureDevice::lastWordGiven(Clock::time_point openedAfter) const {
    const std::optional<Clock::time_point> start = opened();
    if (!start || *start <= openedAfter) return std::nullopt;
    const auto given = std::chrono::duration<double>(static_cast<double>(silenceBefore_ + speech_.size()) / sampleRate);
    return *start + std::chrono::duration_cast<Clock::duration>(given);
}

void CaptureDevice::vanish() {
    // Set before the pipes go, so that the drainer finds the flag when its current read returns
    // and closes its end.
    vanished_ = true;
    // Nothing opens it again.
    std::filesystem::remove(folder_ / "microphone");
    std::filesystem::remove(folder_ / "recorded");
}

// Gives the words, then silence, at the pace of a sound card, to each
// opening of the device in turn.
void CaptureDevice::feed() {
    blockPipeSignal();
    const std::filesystem::path microphone = folder_ / "microphone";
    const auto chunkTime = std::chrono::microseconds(chunkFrames * 1'000'000 / sampleRate);
    std::vector<std::int16_t> chunk(chunkFrames);
    while (!stopping_) {
        // Waits until the device is opened for reading, so the time taken just below is the moment
        // of opening.
        const int fd = ::open(microphone.c_str(), O_WRONLY);
        if (fd < 0) {
            // Unplugged: nothing is opened any more.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        const Clock::time_point start = Clock::now();
        {
            std::lock_guard lock(mutex_);
            opened_ = start;
        }
        // The index starts at 0 for each opening, so each one hears the silence and the words from
        // the beginning.
        for (std::size_t index = 0; !stopping_; ++index) {
            for (std::size_t frame = 0; frame < chunkFrames; ++frame) {
                const std::size_t at = index * chunkFrames + frame;
                // The first test also guards the unsigned subtraction. With 100 samples of silence
                // and 300 of speech, sample 100 is the first spoken, 399 the last, and 400 is
                // silence again.
                const bool speaking = at >= silenceBefore_ && at - silenceBefore_ < speech_.size();
                chunk[frame] = speaking ? speech_[at - silenceBefore_] : 0;
            }
            // Due times are counted from the start and not from the previous write, so small
            // delays do not add up.
            std::this_thread::sleep_until(start + index * chunkTime);
            // One read's worth, less than a pipe takes at once: the reader
            // gets it whole. A failure means the reader closed the device.
            if (::write(fd, chunk.data(), chunk.size() * sizeof(std::int16_t)) < 0) break;
        }
        ::close(fd);
    }
    feederDone_ = true;
}

// Takes what the device captured, which the plugin writes to its file, until
// the device is unplugged: the plugin's next write then fails, and so does
// the read that made it.
void CaptureDevice::drain() {
    const std::filesystem::path recorded = folder_ / "recorded";
    std::vector<char> bytes(1 << 16);
    while (!stopping_ && !vanished_) {
        // The inner loop ends when the plugin closes its end, and this open then waits for the
        // next opening. The bytes are thrown away; they are read only so that the pipe never fills
        // up and blocks the plugin.
        const int fd = ::open(recorded.c_str(), O_RDONLY);
        if (fd < 0) break;
        while (!vanished_ && ::read(fd, bytes.data(), bytes.size()) > 0) {}
        ::close(fd);
    }
    drainerDone_ = true;
}

// Feeds the decoder all the speech at once, without the leading silence or the pacing, for
// comparison with what is heard through the device.
std::vector<std::string> heardInOneGo(const SpeechModel& model, const CaptureDevice& device) {
    PocketSphinxDecoder decoder(model, PocketSphinxDecoder::Decoding::live);
    decoder.startUtterance();
    decoder.feed(device.speech());
    std::vector<std::string> words;
    for (const RecognizedWord& word : decoder.endUtterance()) words.push_back(word.text);
    return words;
}

// Splits at white space only: case and punctuation stay, and an empty text gives no words.
std::vector<std::string> wordsOf(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// True when at least three quarters of the expected words were heard, in any order: of 8 words, 6
// are enough (24 >= 24) and 5 are not (20 < 24). Extra words do not count against it, and an empty
// expectation is met by anything.
bool heardMostOf(std::vector<std::string> expected, const std::vector<std::string>& heard) {
    const std::size_t wanted = expected.size();
    std::size_t shared = 0;
    for (const std::string& word : heard) {
        const auto found = std::find(expected.begin(), expected.end(), word);
        if (found == expected.end()) continue;
        // Each expected word can be matched once, so hearing one word over and over does not raise
        // the score.
        expected.erase(found);
        ++shared;
    }
    return shared * 4 >= wanted * 3;
}

} // namespace tarnix::testing
