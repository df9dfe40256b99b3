#include "TuneRig.h"

#include <httplib.h>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <csignal>
#include <regex>

namespace tunetest {

namespace {

const std::string kComponent = "SkyplanComposer0";
constexpr std::size_t kFramesKept = 64;

std::string trimmed(const std::string& text)
{
    std::size_t end = text.find_last_not_of(" \n\r");
    return end == std::string::npos ? "" : text.substr(0, end + 1);
}

void stopProcess(std::unique_ptr<Process>& process)
{
    if (!process)
        return;
    process->signal(SIGTERM);
    if (!process->waitExit(10s))
        process->signal(SIGKILL);
    process->waitExit(5s);
    process.reset();
}

} // namespace

std::vector<std::string> writeFrames(const TempDir& dir)
{
    cv::RNG rng(17);
    std::vector<std::string> files;
    for (int slot = 0; slot < 8; ++slot) {
        cv::Mat frame(240, 320, CV_8UC3);
        rng.fill(frame, cv::RNG::UNIFORM, 0, 256);
        std::string file = dir.file(std::string("frame_") + char('A' + slot) + ".png");
        cv::imwrite(file, frame);
        files.push_back(file);
    }
    return files;
}

ComposerRig::ComposerRig(
    NamingService& ns, const TempDir& work, const std::vector<std::string>& frames, const std::string& config_file)
    : m_ns(ns)
{
    ProcessOptions options;
    options.workDir = work.path();
    options.logName = "composer-" + std::to_string(ns.port());
    std::vector<std::string> args = {"-f", SKYPLAN_SOURCE_DIR "/conf/rtc.conf", "-o",
        "corba.nameservers:" + ns.address(), "-o", "logger.enable:YES", "-o",
        "カメラ.SkyplanComposer.config_file:" +
            (config_file.empty() ? std::string(SKYPLAN_SOURCE_DIR "/conf/SkyplanComposer.conf") : config_file)};
    m_composer = std::make_unique<Process>(binPath("SkyplanComposerComp"), args, options);
    if (!m_composer->waitForOutput("[rtm] " + kComponent + " bound as", 20s)) {
        ADD_FAILURE() << m_composer->describe();
        return;
    }
    rtctl({"call", kComponent + ":SkyplanControlServ", "SkyplanComposeMode", "SetSkyplanComposeMode", "1"});
    rtctl({"call", kComponent + ":SkyplanControlServ", "SkyplanCaptureTrigger", "ReqSkyplanCaptureTrigger", "1"});
    rtctl({"activate", kComponent});

    ProcessOptions feeder;
    feeder.logName = "feeder-" + std::to_string(ns.port());
    std::vector<std::string> inject = {"--ns", ns.address(), "inject", kComponent + ":MultiCaptureDataIn", "--images"};
    inject.insert(inject.end(), frames.begin(), frames.end());
    inject.insert(inject.end(), {"--count", "100000000", "--rate", "30"});
    m_feeder = std::make_unique<Process>(binPath("rtctl"), inject, feeder);
}

ComposerRig::~ComposerRig()
{
    stopProcess(m_feeder);
    stopProcess(m_composer);
}

CommandResult ComposerRig::rtctl(const std::vector<std::string>& args)
{
    CommandResult result = runRtctl(m_ns.address(), args);
    EXPECT_EQ(result.exitCode, 0) << result.describe();
    return result;
}

std::string ComposerRig::confGet(const std::string& name)
{
    return trimmed(rtctl({"conf", kComponent, "get", name}).out);
}

cv::Mat ComposerRig::dumpComposite(const std::string& dir)
{
    CommandResult dump = runRtctl(
        m_ns.address(), {"dump", kComponent + ":SkyplanDataOut", "--out", dir, "--count", "1", "--timeout", "20"}, 40s);
    EXPECT_EQ(dump.exitCode, 0) << dump.describe();
    return cv::imread(dir + "/000000.png", cv::IMREAD_COLOR);
}

TuneProgram::TuneProgram(NamingService& ns, const std::vector<std::string>& extra_args)
{
    std::vector<std::string> args = {"--ns", ns.address(), "--listen", "127.0.0.1:0"};
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    ProcessOptions options;
    options.logName = "skyplan-tune";
    m_process = std::make_unique<Process>(binPath("skyplan-tune"), args, options);
    if (!m_process->waitForOutput("skyplan-tune: open http://", 20s)) {
        ADD_FAILURE() << m_process->describe();
        return;
    }
    std::smatch match;
    std::string out = m_process->stdoutText();
    if (std::regex_search(out, match, std::regex("open http://127\\.0\\.0\\.1:([0-9]+)/")))
        m_port = std::stoi(match[1]);
    if (std::regex_search(out, match, std::regex("token ([0-9a-f]{32})")))
        m_token = match[1];
    EXPECT_GT(m_port, 0) << out;
    EXPECT_EQ(m_token.size(), 32u) << out;
}

TuneProgram::~TuneProgram()
{
    if (!m_process)
        return;
    m_process->signal(SIGTERM);
    EXPECT_TRUE(m_process->waitExit(10s)) << m_process->describe();
    EXPECT_EQ(m_process->exitCode(), 0) << m_process->describe();
}

HttpAnswer TuneProgram::get(const std::string& path)
{
    httplib::Client client("127.0.0.1", m_port);
    client.set_read_timeout(30, 0);
    HttpAnswer answer;
    if (auto response = client.Get(path.c_str())) {
        answer.status = response->status;
        answer.body = response->body;
    }
    return answer;
}

HttpAnswer TuneProgram::post(const std::string& path, const std::string& body,
    std::vector<std::pair<std::string, std::string>> headers, const std::string& content_type)
{
    httplib::Client client("127.0.0.1", m_port);
    client.set_read_timeout(30, 0);
    httplib::Headers sent;
    for (auto& [key, value] : headers)
        sent.emplace(key, value);
    HttpAnswer answer;
    if (auto response = client.Post(path.c_str(), sent, body, content_type.c_str())) {
        answer.status = response->status;
        answer.body = response->body;
    }
    return answer;
}

HttpAnswer TuneProgram::postAsPage(const std::string& path, const std::string& body)
{
    return post(path, body, {{"Origin", "http://127.0.0.1:" + std::to_string(m_port)}});
}

StreamReader::StreamReader(int port)
    : m_thread([this, port] { run(port); })
{
}

StreamReader::~StreamReader()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_thread.join();
}

void StreamReader::run(int port)
{
    std::string buffer;
    auto receive = [&](const char* data, std::size_t length) {
        buffer.append(data, length);
        while (true) {
            std::size_t head = buffer.find("Content-Length: ");
            std::size_t body = buffer.find("\r\n\r\n", head);
            if (head == std::string::npos || body == std::string::npos)
                break;
            std::size_t size = std::stoul(buffer.substr(head + 16));
            if (buffer.size() < body + 4 + size)
                break;
            std::vector<unsigned char> jpeg(buffer.begin() + body + 4, buffer.begin() + body + 4 + size);
            Frame frame {std::chrono::steady_clock::now(), cv::imdecode(jpeg, cv::IMREAD_COLOR)};
            buffer.erase(0, body + 4 + size);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_frames.push_back(frame);
            // Only the newest frames keep their pixels.
            if (m_frames.size() > kFramesKept)
                m_frames[m_frames.size() - 1 - kFramesKept].image.release();
            m_arrived.notify_all();
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        return !m_stop;
    };
    while (true) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stop)
                return;
        }
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(1, 0);
        buffer.clear();
        client.Get("/stream.mjpg", receive);
    }
}

std::size_t StreamReader::count()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frames.size();
}

bool StreamReader::waitFor(std::size_t from, std::chrono::milliseconds timeout,
    const std::function<bool(const cv::Mat&)>& wanted, Frame& found)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock<std::mutex> lock(m_mutex);
    std::size_t next = from;
    while (true) {
        for (; next < m_frames.size(); ++next) {
            if (!m_frames[next].image.empty() && wanted(m_frames[next].image)) {
                found = m_frames[next];
                return true;
            }
        }
        if (m_arrived.wait_until(lock, deadline) == std::cv_status::timeout && next >= m_frames.size())
            return false;
    }
}

StreamReader::Frame StreamReader::latest()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frames.empty() ? Frame {} : m_frames.back();
}

double meanDifference(const cv::Mat& a, const cv::Mat& b, const cv::Rect& area)
{
    if (a.size() != b.size() || a.empty())
        return 1e9;
    cv::Mat difference;
    cv::absdiff(a(area), b(area), difference);
    cv::Scalar mean = cv::mean(difference);
    return (mean[0] + mean[1] + mean[2]) / 3;
}

int countDifferentBytes(const cv::Mat& a, const cv::Mat& b)
{
    cv::Mat difference;
    cv::absdiff(a, b, difference);
    return cv::countNonZero(difference.reshape(1));
}

} // namespace tunetest
