#include "TuneRig.h"

#include "ComposerParameters.h"
#include "Composition.h"
#include "scene/SceneCamera.h"

#include <httplib.h>
#include <opencv2/imgcodecs.hpp>

#include <csignal>
#include <fstream>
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

    if (frames.empty())
        return;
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

std::string writeSceneRig(const TempDir& dir)
{
    // Serial numbers in slot order, as the capture's defaults assign them.
    const char* const serials[8] = {"NM33-036233", "NM33-036235", "NM33-036236", "NM33-036240",
                                    "NM33-036279", "NM33-036280", "NM33-036284", "NM33-036286"};
    std::string rig = "# the synthetic scene's frame 0, over and over\n";
    for (int slot = 0; slot < 8; ++slot) {
        const char letter = char('A' + slot);
        cv::Mat frame;
        skyplan::renderSceneCamera(letter, 0, frame);
        // A few copies, so the looping sequence is opened again less often.
        for (int copy = 0; copy < 10; ++copy) {
            char name[32];
            std::snprintf(name, sizeof name, "%c_%03d.png", letter, copy);
            cv::imwrite(dir.file(name), frame);
        }
        rig += std::string("camera ") + serials[slot] + " " + dir.file(std::string(1, letter)) +
            "_%03d.png\n";
    }
    const std::string file = dir.file("rig.txt");
    std::ofstream(file) << rig;
    return file;
}

// A composer configuration with slots knocked out of place, as after cameras
// were moved: what the fit is to undo.
std::string writePerturbedConfig(const TempDir& dir)
{
    skyplan::ComposerParameters p;
    p.Coord_X_B += 13;
    p.Angle_B -= 6;
    p.Coord_Y_C -= 9;
    p.Coord_X_D -= 17;
    p.Angle_D += 8;
    p.Coord_Y_F += 11;
    p.Angle_H -= 4;
    p.Coord_X_G += 15;
    std::string text = "# slots out of place\n";
    for (int i = 0; i < skyplan::kParameterCount; ++i)
        text += std::string("conf.default.") + skyplan::kComposerParameters[std::size_t(i)].name +
            ": " +
            (i < skyplan::kIntegerParameterCount
                 ? std::to_string(skyplan::integerParameter(p, i))
                 : skyplan::displayParameter(p, i - skyplan::kIntegerParameterCount)) +
            "\n";
    return dir.write("perturbed.conf", text + "exec_cxt.periodic.rate: 30\n");
}

// The composite of the scene's frame 0 with the true (default) placement.
cv::Mat trueSceneComposite()
{
    std::array<cv::Mat, 8> frames;
    skyplan::Frames refs;
    for (int s = 0; s < 8; ++s) {
        skyplan::renderSceneCamera(char('A' + s), 0, frames[std::size_t(s)]);
        const cv::Mat& f = frames[std::size_t(s)];
        refs[std::size_t(s)] = {f.cols, f.rows, f.data, f.total() * f.elemSize()};
    }
    cv::Mat out(skyplan::kCompositeHeight, skyplan::kCompositeWidth, CV_8UC3);
    skyplan::ReferenceComposition(1).compose(refs, skyplan::defaultCompositionSettings(), out.data,
                                             nullptr);
    return out;
}

CaptureRig::CaptureRig(NamingService& ns, const TempDir& work, const std::string& rig_file)
{
    ProcessOptions options;
    options.workDir = work.path();
    options.logName = "capture-" + std::to_string(ns.port());
    std::vector<std::string> args = {
        "-f", SKYPLAN_SOURCE_DIR "/conf/rtc.conf", "-o", "corba.nameservers:" + ns.address(),
        "-o", "corba.endpoints:127.0.0.1:",        "-o", "logger.enable:YES",
        "-o", "camera.sdk.rig:" + rig_file,        "-o", "camera.source.loop:YES"};
    m_capture = std::make_unique<Process>(binPath("OctograbComp"), args, options);
    if (!m_capture->waitForOutput("[rtm] Octograb0 bound as", 20s))
        throw std::runtime_error("the capture did not come up: " + m_capture->describe());
    auto rtctl = [&](const std::vector<std::string>& verb) {
        CommandResult result = runRtctl(ns.address(), verb);
        if (result.exitCode != 0)
            throw std::runtime_error("rtctl failed: " + result.describe());
    };
    rtctl({"connect", "Octograb0:MultiCaptureDataOut", kComponent + ":MultiCaptureDataIn"});
    rtctl({"activate", "Octograb0"});
    rtctl({"call", "Octograb0:NM33CameraControlServ", "NM33CaptureTrigger", "ReqNM33CaptureTrigger",
           "1"});
}

CaptureRig::~CaptureRig()
{
    stopProcess(m_capture);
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
