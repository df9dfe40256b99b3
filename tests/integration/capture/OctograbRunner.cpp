#include "OctograbRunner.h"

#include <chrono>
#include <filesystem>

#include <opencv2/imgcodecs.hpp>

namespace octograb_test {

const CameraSequences& CameraSequences::get()
{
    static const CameraSequences sequences;
    return sequences;
}

CameraSequences::CameraSequences()
    : m_folder(std::filesystem::absolute("sequences").string())
{
    std::filesystem::create_directories(m_folder);
    cv::RNG rng(20240305);
    m_frames.resize(8);
    for (int camera = 0; camera < 8; ++camera)
        for (int index = 0; index < kFrames; ++index) {
            // Noise over a coarse pattern: every byte differs between cameras and frames.
            cv::Mat frame(240, 320, CV_8UC3);
            rng.fill(frame, cv::RNG::UNIFORM, 0, 256);
            char name[32];
            std::snprintf(name, sizeof name, "/cam%d_%03d.png", camera, index);
            cv::imwrite(m_folder + name, frame);
            m_frames[camera].push_back(frame);
        }
}

std::string CameraSequences::pattern(int camera) const
{
    return m_folder + "/cam" + std::to_string(camera) + "_%03d.png";
}

Octograb::Octograb(const NamingService& ns, const std::string& rigText, const std::string& context,
                   const std::vector<std::string>& extraOptions)
    : m_ns(ns.address())
    , m_component(context + ".host_cxt/Octograb0.rtc")
    , m_dir("octograb")
{
    const std::string rig = m_dir.write("rig.txt", rigText);
    std::vector<std::string> args = ns.componentArgs();
    for (const std::string& option :
         {std::string("corba.endpoints:127.0.0.1:"), std::string("exec_cxt.periodic.rate:50"),
          "naming.formats:" + context + ".host_cxt/%n.rtc", "camera.sdk.rig:" + rig,
          std::string("camera.source.loop:YES")})
        args.insert(args.end(), {"-o", option});
    for (const std::string& option : extraOptions)
        args.insert(args.end(), {"-o", option});
    ProcessOptions options;
    options.workDir = m_dir.path();
    options.env = {{"OPENCV_LOG_LEVEL", "ERROR"}};
    m_process = std::make_unique<Process>(binPath("OctograbComp"), args, options);
    if (!m_process->waitForOutput("[rtm] Octograb0 created"))
        ADD_FAILURE() << "OctograbComp did not come up: " << m_process->describe();
}

CommandResult Octograb::call(const std::string& port, const std::string& instance,
                             const std::string& operation, const std::string& argument) const
{
    std::vector<std::string> args = {"call", this->port(port), instance, operation};
    if (!argument.empty())
        args.push_back(argument);
    return rtctl(args);
}

bool Octograb::waitForState(const std::string& state) const
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const CommandResult result = rtctl({"state", m_component});
        if (result.exitCode == 0 && result.out.find(state) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

bool Octograb::waitForConnection() const
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (rtctl({"cat", m_component}).out.find("Connection:") != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

bool sameImage(const cv::Mat& image, const cv::Mat& frame)
{
    if (image.size() != frame.size() || image.type() != frame.type())
        return false;
    return std::equal(frame.datastart, frame.dataend, image.datastart);
}

} // namespace octograb_test
