#include "SignatureSources.h"

#include "RunProgram.h"
#include "VerbTable.h"

#include <filesystem>
#include <fstream>

namespace rtctl {

namespace {

// The back end lies in share/rtctl beside bin/, in the build tree as installed.
std::string backendDir()
{
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        std::filesystem::path dir = exe.parent_path().parent_path() / "share" / "rtctl";
        if (std::filesystem::exists(dir / "rtctl_signatures.py"))
            return dir.string();
    }
    throw Error("rtctl's IDL back end (share/rtctl/rtctl_signatures.py beside rtctl's bin/) is "
                "missing; reinstall rtctl");
}

std::string firstLine(const std::string& text)
{
    std::size_t end = text.find('\n');
    return text.substr(0, end);
}

} // namespace

std::vector<Interface> loadSignatures(const std::vector<std::string>& idl_files,
                                      const std::vector<std::string>& include_dirs)
{
    std::vector<Interface> interfaces;
    std::string problem;
    if (!readSignatures(kBuiltinSignatures, interfaces, problem))
        throw Error("rtctl's built-in signatures do not read (" + problem + ")");
    if (idl_files.empty())
        return interfaces;
    const std::string backend = backendDir();
    for (const std::string& file : idl_files) {
        if (!std::ifstream(file))
            throw Error("cannot read IDL file " + file);
        std::vector<std::string> argv = {"omniidl", "-p", backend, "-b", "rtctl_signatures"};
        std::string own_dir = std::filesystem::path(file).parent_path().string();
        argv.push_back("-I" + (own_dir.empty() ? std::string(".") : own_dir));
        for (const std::string& dir : include_dirs)
            argv.push_back("-I" + dir);
        argv.push_back(file);
        ProgramOutput run = runProgram(argv);
        if (!run.started)
            throw Error("--idl needs omniidl, the IDL compiler (Debian package omniidl)");
        if (run.exitCode != 0)
            throw Error("omniidl refused " + file + ": " +
                        (run.err.empty() ? "exit status " + std::to_string(run.exitCode)
                                         : firstLine(run.err)));
        if (!readSignatures(run.out, interfaces, problem))
            throw Error("rtctl's IDL back end gave unreadable signatures for " + file + " (" +
                        problem + ")");
    }
    return interfaces;
}

} // namespace rtctl
