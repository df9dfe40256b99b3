#include "TuneRig.h"

#include <httplib.h>
#include <opencv2/imgcodecs.hpp>

#include <csignal>
#include <regex>
#include <stdexcept>

namespace tunetest {

namespace {

const std::string kComponent = "SkyplanComposer0";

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

ComposerRig::ComposerRig(NamingService& ns, const TempDir& work,
                         const std::vector<std::string>& frames, const std::string& config_file)
    : m_ns(ns)
{
    ProcessOptions options;
    options.workDir = work.path();
    options.logName = "composer-" + std::to_string(ns.port());
    std::vector<std::string> args = {
        "-f",
        SKYPLAN_SOURCE_DIR "/conf/rtc.conf",
        "-o",
        "corba.nameservers:" + ns.address(),
        "-o",
        "logger.enable:YES",
        "-o",
        "カメラ.SkyplanComposer.config_file:" +
            (config_file.empty() ? std::string(SKYPLAN_SOURCE_DIR "/conf/SkyplanComposer.conf")
                                 : config_file)};
    m_composer = std::make_unique<Process>(binPath("SkyplanComposerComp"), args, options);
    if (!m_composer->waitForOutput("[rtm] " + kComponent + " bound as", 20s))
        throw std::runtime_error("the composer did not come up: " + m_composer->describe());
    rtctl({"call", kComponent + ":SkyplanControlServ", "SkyplanComposeMode",
           "SetSkyplanComposeMode", "1"});
    rtctl({"call", kComponent + ":SkyplanControlServ", "SkyplanCaptureTrigger",
           "ReqSkyplanCaptureTrigger", "1"});
    rtctl({"activate", kComponent});

    ProcessOptions feeder;
    feeder.logName = "feeder-" + std::to_string(ns.port());
    std::vector<std::string> inject = {"--ns", ns.address(), "inject",
                                       kComponent + ":MultiCaptureDataIn", "--images"};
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
    if (result.exitCode != 0)
        throw std::runtime_error("rtctl failed: " + result.describe());
    return result;
}

std::string ComposerRig::confGet(const std::string& name)
{
    return trimmed(rtctl({"conf", kComponent, "get", name}).out);
}

cv::Mat ComposerRig::dumpComposite(const std::string& dir)
{
    CommandResult dump = runRtctl(
        m_ns.address(),
        {"dump", kComponent + ":SkyplanDataOut", "--out", dir, "--count", "1", "--timeout", "20"},
        40s);
    if (dump.exitCode != 0)
        throw std::runtime_error("rtctl dump failed: " + dump.describe());
    return cv::imread(dir + "/000000.png", cv::IMREAD_COLOR);
}

TuneProgram::TuneProgram(NamingService& ns, const std::vector<std::string>& extra_args)
{
    std::vector<std::string> args = {"--ns", ns.address(), "--listen", "127.0.0.1:0"};
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    ProcessOptions options;
    options.logName = "skyplan-tune";
    m_process = std::make_unique<Process>(binPath("skyplan-tune"), args, options);
    if (!m_process->waitForOutput("skyplan-tune: open http://", 20s))
        throw std::runtime_error("skyplan-tune did not come up: " + m_process->describe());
    std::smatch match;
    std::string out = m_process->stdoutText();
    if (std::regex_search(out, match, std::regex("open http://127\\.0\\.0\\.1:([0-9]+)/")))
        m_port = std::stoi(match[1]);
    if (std::regex_search(out, match, std::regex("token ([0-9a-f]{32})")))
        m_token = match[1];
    if (m_port <= 0 || m_token.size() != 32)
        throw std::runtime_error("skyplan-tune printed no address and token: " + out);
}

TuneProgram::~TuneProgram()
{
    stop();
}

int TuneProgram::stop()
{
    if (!m_stopped) {
        m_stopped = true;
        m_process->signal(SIGTERM);
        if (!m_process->waitExit(10s)) {
            m_process->signal(SIGKILL);
            m_process->waitExit(5s);
            return -1;
        }
    }
    return m_process->exitCode();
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
                             std::vector<std::pair<std::string, std::string>> headers,
                             const std::string& content_type)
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

} // namespace tunetest
