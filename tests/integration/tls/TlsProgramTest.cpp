// The programs and rtctl over TLS against omniNames serving TLS only: the
// fleet's members stream and steer; peers without a certificate, with a
// self-signed one, one of another authority, an expired or a revoked one are
// refused by the naming service and by the components; "TLS and plain"
// takes both kinds of peer; a key password shows in no log and on no
// command line.
#include "Commands.h"
#include "Fleet.h"
#include "NamingService.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace skyplan::test {
namespace {

namespace fs = std::filesystem;

const std::string kHostContext = "tls.host_cxt";

class TlsPrograms : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        if (!tlsNamingServiceAvailable(why))
            GTEST_SKIP() << why;
        fleet = std::make_unique<Fleet>();
        ns = std::make_unique<TlsNamingService>(*fleet);
    }

    // A program of the fleet: TLS only with the host's certificate, bound
    // in the TLS naming service.
    std::unique_ptr<Process> start(const std::string& binary, const std::string& instance,
                                   std::vector<std::string> options = {},
                                   const std::string& conf = "",
                                   const ProcessOptions& process_options = {})
    {
        std::vector<std::string> args{"-f", conf.empty() ? fleet->conf("127.0.0.1") : conf};
        const std::vector<std::string> ns_args = ns->componentArgs();
        args.insert(args.end(), ns_args.begin(), ns_args.end());
        options.insert(
            options.end(),
            {"naming.formats:" + kHostContext + "/%n.rtc", "exec_cxt.periodic.rate:100"});
        if (std::none_of(options.begin(), options.end(), [](const std::string& o) {
                return o.compare(0, 16, "corba.endpoints:") == 0;
            }))
            options.push_back("corba.endpoints:127.0.0.1:");
        for (const auto& option : options)
            args.insert(args.end(), {"-o", option});
        auto process = std::make_unique<Process>(binPath(binary), args, process_options);
        EXPECT_TRUE(process->waitForOutput("[rtm] " + instance + " created", 20s))
            << process->describe();
        return process;
    }

    // rtctl as a member of the fleet (its tool certificate) or as whoever
    // conf makes it.
    CommandResult rtctl(const std::vector<std::string>& args, const std::string& conf = "")
    {
        std::vector<std::string> full{"--conf", conf.empty() ? fleet->conf("rtctl") : conf, "--ns",
                                      ns->corbaloc()};
        full.insert(full.end(), args.begin(), args.end());
        return runProgram(binPath("rtctl"), full, 30s);
    }
    void ok(const std::vector<std::string>& args)
    {
        CommandResult r = rtctl(args);
        ASSERT_EQ(r.exitCode, 0) << r.describe();
    }
    long received(const std::string& component)
    {
        std::smatch match;
        const std::string cat = rtctl({"cat", component}).out;
        if (!std::regex_search(cat, match, std::regex("status\\.received: ([0-9]+)")))
            return -1;
        return std::stol(match[1]);
    }
    bool receivedGrows(const std::string& component)
    {
        const long before = received(component);
        for (int i = 0; i < 100; ++i) {
            std::this_thread::sleep_for(100ms);
            if (before >= 0 && received(component) > before + 5)
                return true;
        }
        return false;
    }

    std::unique_ptr<Fleet> fleet;
    std::unique_ptr<TlsNamingService> ns;
};

// A TLS client with no certificate, straight at a TLS port: the handshake
// fails, so not one GIOP byte is read.
bool handshakeWithoutCertificateRefused(int port, std::string& transcript)
{
    ProcessOptions options;
    CommandResult r = runProgram("/usr/bin/openssl",
                                 {"s_client", "-connect", "127.0.0.1:" + std::to_string(port),
                                  "-verify_quiet", "-no_ign_eof", "-CAfile", "/dev/null"},
                                 20s, options);
    transcript = r.describe();
    // TLS 1.3 reports the refusal after the handshake: the server's alert
    // ("certificate required") ends the session before any data.
    return r.err.find("alert") != std::string::npos || r.out.find("alert") != std::string::npos ||
        r.exitCode != 0;
}

TEST_F(TlsPrograms, MembersStreamAndSteerWhileEveryIntruderIsRefused)
{
    const int composer_port = freeLoopbackPort();
    auto capture = start("OctograbComp", "Octograb0",
                         {"camera.sdk.rig:" SKYPLAN_SOURCE_DIR "/conf/demo/rig-scene.txt"});
    auto composer = start("SkyplanComposerComp", "SkyplanComposer0",
                          {"corba.endpoints:127.0.0.1:" + std::to_string(composer_port)});
    EXPECT_NE(composer->stderrText().find("[rtm] TLS only: authority "), std::string::npos)
        << composer->describe();

    // The fleet's tool lists, wires, activates and streams over TLS (the
    // records as corba_cdr, through the ORB's TLS connections).
    ok({"connect", "Octograb0:MultiCaptureDataOut", "SkyplanComposer0:MultiCaptureDataIn",
        "--property", "dataport.interface_type=corba_cdr"});
    ok({"activate", "Octograb0"});
    ok({"activate", "SkyplanComposer0"});
    ok({"call", "Octograb0:NM33CameraControlServ", "NM33CaptureTrigger", "ReqNM33CaptureTrigger",
        "1"});
    ASSERT_TRUE(receivedGrows("SkyplanComposer0"))
        << rtctl({"cat", "SkyplanComposer0"}).describe() << composer->describe();

    const std::string ior = ns->resolve(kHostContext + "/SkyplanComposer0.rtc");
    ASSERT_EQ(ior.compare(0, 4, "IOR:"), 0) << ns->log();

    // Each intruder, by the naming service and by the component's own
    // reference (as if it had learnt it elsewhere).
    struct Intruder {
        std::string name;
        std::string conf; // "" = plain IIOP, no TLS at all
    };
    const std::vector<Intruder> intruders = {
        {"plain IIOP", fleet->dir() + "/plain.conf"},
        {"self-signed", fleet->conf("self-signed")},
        {"another authority", fleet->conf("other-authority")},
        {"expired", fleet->conf("expired")},
        {"revoked", fleet->conf("revoked")},
    };
    std::ofstream(fleet->dir() + "/plain.conf") << "# no TLS\n";
    const std::vector<std::vector<std::string>> tries = {
        {"ls"},
        {"state", ior},
        {"deactivate", ior},
        {"conf", ior, "set", "Angle_B", "-45"},
        {"call", ior + ":SkyplanControlServ", "SkyplanComposeMode", "SetSkyplanComposeMode", "0"},
        {"connect", "Octograb0:MultiCaptureDataOut", ior + ":MultiCaptureDataIn"},
    };
    // omniNames checks no revocation list: a revoked certificate lists the
    // names, but every component it finds there refuses it (UNREACHABLE).
    const std::regex state_shown(" (ACTIVE|INACTIVE|ERROR)\n");
    int refused = 0;
    for (const auto& intruder : intruders)
        for (const auto& args : tries) {
            CommandResult r = rtctl(args, intruder.conf);
            const bool through =
                r.exitCode == 0 && (args[0] != "ls" || std::regex_search(r.out, state_shown));
            EXPECT_FALSE(through) << intruder.name << ": " << args[0] << " got through\n"
                                  << r.describe();
            refused += !through;
        }
    EXPECT_EQ(refused, static_cast<int>(intruders.size() * tries.size()));

    std::string transcript;
    EXPECT_TRUE(handshakeWithoutCertificateRefused(ns->port(), transcript)) << transcript;
    EXPECT_TRUE(handshakeWithoutCertificateRefused(composer_port, transcript)) << transcript;

    // Nothing changed: still streaming, the value as it was.
    EXPECT_EQ(rtctl({"state", "SkyplanComposer0"}).out, "ACTIVE\n");
    EXPECT_EQ(rtctl({"conf", "SkyplanComposer0", "get", "Angle_B"}).out,
              rtctl({"conf", "SkyplanComposer0", "get", "Angle_B"}).out);
    EXPECT_NE(rtctl({"conf", "SkyplanComposer0", "get", "Angle_B"}).out, "-45\n");
    EXPECT_TRUE(receivedGrows("SkyplanComposer0"));
    // The component tells who it refused, naming the reason.
    const std::string log = composer->stderrText();
    for (const char* reason : {"self-signed certificate", "certificate has expired",
                               "certificate revoked", "unable to get local issuer certificate"})
        EXPECT_NE(log.find(reason), std::string::npos) << reason << "\n" << composer->describe();
}

TEST_F(TlsPrograms, TlsAndPlainTakesBothKindsOfPeer)
{
    NamingService plain_ns;
    TempDir dir("tls-and-plain");
    const std::string ior_file = dir.file("composer.ior");
    std::vector<std::string> args{"-f",
                                  fleet->conf("127.0.0.1", "corba.ssl.mode: tls_and_plain\n")};
    for (const std::string& option :
         {"corba.nameservers:" + plain_ns.address(), "naming.formats:" + kHostContext + "/%n.rtc",
          std::string("corba.endpoints:127.0.0.1:"), "manager.ior_file:" + ior_file})
        args.insert(args.end(), {"-o", option});
    Process composer(binPath("SkyplanComposerComp"), args);
    ASSERT_TRUE(composer.waitForOutput("[rtm] SkyplanComposer0 created", 20s))
        << composer.describe();
    EXPECT_NE(composer.stderrText().find("[rtm] TLS and plain: "), std::string::npos)
        << composer.describe();

    // A plain peer, and one of the fleet over TLS.
    CommandResult plain = runRtctl(plain_ns.address(), {"state", "SkyplanComposer0"});
    EXPECT_EQ(plain.out, "INACTIVE\n") << plain.describe();
    CommandResult tls =
        runProgram(binPath("rtctl"),
                   {"--conf", fleet->conf("rtctl", "corba.ssl.mode: tls_and_plain\n"), "--ns",
                    plain_ns.address(), "activate", "SkyplanComposer0"});
    EXPECT_EQ(tls.exitCode, 0) << tls.describe() << composer.describe();
    EXPECT_EQ(runRtctl(plain_ns.address(), {"state", "SkyplanComposer0"}).out, "ACTIVE\n");
    // An intruder over TLS is still refused at the TLS endpoint. A client that
    // may fall back to plain TCP gets in by the plain endpoint, as any plain
    // peer does in this mode, so this one speaks TLS only and reaches the
    // component by its reference (the naming service here is plain).
    std::string ior;
    std::getline(std::ifstream(ior_file), ior);
    ASSERT_EQ(ior.compare(0, 4, "IOR:"), 0) << ior_file;
    CommandResult intruder =
        runProgram(binPath("rtctl"),
                   {"--conf", fleet->conf("self-signed", "corba.ssl.mode: tls_only\n"), "--ns",
                    plain_ns.address(), "deactivate", ior});
    EXPECT_NE(intruder.exitCode, 0) << intruder.describe();
    EXPECT_EQ(runRtctl(plain_ns.address(), {"state", "SkyplanComposer0"}).out, "ACTIVE\n")
        << intruder.describe();
}

TEST_F(TlsPrograms, AReadOnlySubjectReadsButEveryChangeIsRefused)
{
    const std::string rights = "corba.ssl.change_subjects: 127.0.0.1, rtctl, watcher\n";
    auto capture = start("OctograbComp", "Octograb0",
                         {"camera.sdk.rig:" SKYPLAN_SOURCE_DIR "/conf/demo/rig-scene.txt"},
                         fleet->conf("127.0.0.1", rights));
    auto composer =
        start("SkyplanComposerComp", "SkyplanComposer0", {}, fleet->conf("127.0.0.1", rights));
    // The hosts connect their ports to each other: both may.
    ok({"connect", "Octograb0:MultiCaptureDataOut", "SkyplanComposer0:MultiCaptureDataIn",
        "--property", "dataport.interface_type=corba_cdr"});
    ok({"activate", "SkyplanComposer0"});

    const std::string monitor = fleet->conf("monitor");
    const std::vector<std::vector<std::string>> reads = {
        {"ls"},
        {"state", "SkyplanComposer0"},
        {"cat", "SkyplanComposer0"},
        {"conf", "SkyplanComposer0", "get", "Angle_B"},
        {"call", "SkyplanComposer0:SkyplanControlServ", "SkyplanComposeMode",
         "GetSkyplanComposeMode"},
    };
    for (const auto& args : reads) {
        CommandResult r = rtctl(args, monitor);
        EXPECT_EQ(r.exitCode, 0) << args[0] << "\n" << r.describe() << composer->describe();
    }
    const std::vector<std::vector<std::string>> changes = {
        {"deactivate", "SkyplanComposer0"},
        {"reset", "SkyplanComposer0"},
        {"conf", "SkyplanComposer0", "set", "Angle_B", "-45"},
        {"call", "SkyplanComposer0:SkyplanControlServ", "SkyplanComposeMode",
         "SetSkyplanComposeMode", "1"},
        {"disconnect", "Octograb0:MultiCaptureDataOut", "SkyplanComposer0:MultiCaptureDataIn"},
        {"connect", "Octograb0:MultiCaptureDataOut", "SkyplanComposer0:MultiCaptureDataIn",
         "--property", "dataport.allow_dup_connection=YES"},
        {"exit", "SkyplanComposer0"},
    };
    for (const auto& args : changes) {
        CommandResult r = rtctl(args, monitor);
        EXPECT_NE(r.exitCode, 0) << args[0] << " got through\n" << r.describe();
        EXPECT_NE(r.err.find("NO_PERMISSION"), std::string::npos) << r.describe();
    }
    EXPECT_EQ(rtctl({"state", "SkyplanComposer0"}).out, "ACTIVE\n");
    EXPECT_NE(rtctl({"conf", "SkyplanComposer0", "get", "Angle_B"}).out, "-45\n");
    // One line names the subject, however many calls it made this minute.
    EXPECT_EQ(composer->count("NO_PERMISSION: "), 1) << composer->describe();
    EXPECT_TRUE(
        std::regex_search(composer->stderrText(),
                          std::regex("NO_PERMISSION: /CN=monitor/[^\n]* may read but not call ")))
        << composer->describe();
    // The fleet's tool still steers.
    ok({"deactivate", "SkyplanComposer0"});
}

TEST_F(TlsPrograms, TheTunerServesHttpsWithTheConfiguredCertificateAndRefusesPlainOffLoopback)
{
    auto composer = start("SkyplanComposerComp", "SkyplanComposer0");
    // Off loopback without TLS settings it does not start (and binds nothing).
    CommandResult refused =
        runProgram(binPath("skyplan-tune"), {"--ns", ns->corbaloc(), "--listen", "0.0.0.0:0"});
    EXPECT_EQ(refused.exitCode, 2) << refused.describe();
    EXPECT_NE(refused.err.find("refusing to serve 0.0.0.0:0 in the clear"), std::string::npos)
        << refused.describe();

    Process tune(
        binPath("skyplan-tune"),
        {"--conf", fleet->conf("127.0.0.1"), "--ns", ns->corbaloc(), "--listen", "127.0.0.1:0"});
    ASSERT_TRUE(tune.waitForOutput("skyplan-tune: open https://127.0.0.1:", 20s))
        << tune.describe();
    std::smatch port;
    const std::string out = tune.stdoutText();
    ASSERT_TRUE(std::regex_search(out, port, std::regex("open https://127\\.0\\.0\\.1:([0-9]+)/")));
    // A client that trusts the fleet's authority gets the page over TLS.
    ProcessOptions options;
    TempDir dir("tune-https");
    const std::string request = dir.write(
        "request", "GET /api/state HTTP/1.0\r\nHost: 127.0.0.1:" + port[1].str() + "\r\n\r\n");
    CommandResult page = runProgram(
        "/bin/sh",
        {"-c",
         "/usr/bin/openssl s_client -quiet -verify_return_error -CAfile '" + fleet->ca() +
             "' -connect 127.0.0.1:" + port[1].str() + " < '" + request + "'"});
    EXPECT_NE(page.out.find("HTTP/1.1 200"), std::string::npos)
        << page.describe() << tune.describe();
    EXPECT_NE(page.out.find("SkyplanComposer0"), std::string::npos) << page.describe();
    tune.signal(SIGTERM);
    EXPECT_TRUE(tune.waitExit());
}

std::string commandLineOf(int pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(TlsPrograms, KeyPasswordComesFromAFileOrTheEnvironmentAndShowsNowhere)
{
    const std::string secret = "S3cret-horse-battery";
    TempDir dir("tls-password");
    const std::string password_file = dir.write("password", secret + "\n");
    fs::permissions(password_file, fs::perms::owner_read, fs::perm_options::replace);
    CommandResult make = runProgram(SKYPLAN_SOURCE_DIR "/scripts/make-certs",
                                    {fleet->dir() + "/fleet", "--hosts", "encrypted", "--tools", "",
                                     "--password-file", password_file});
    ASSERT_EQ(make.exitCode, 0) << make.describe();
    ASSERT_NE(readFile(fleet->pem("encrypted")).find("ENCRYPTED PRIVATE KEY"), std::string::npos);

    struct Case {
        std::string name;
        std::string extra; // conf lines
        std::vector<std::pair<std::string, std::string>> env; // environment
    };
    const std::vector<Case> cases = {
        {"password file", "corba.ssl.key_file_password_file: " + password_file + "\n", {}},
        {"environment", "", {{"RTM_SSL_KEY_PASSWORD", secret}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessOptions options;
        options.env = c.env;
        auto composer =
            start("SkyplanComposerComp", "SkyplanComposer0", {"logger.log_level:PARANOID"},
                  fleet->conf("encrypted", c.extra), options);
        EXPECT_EQ(rtctl({"state", "SkyplanComposer0"}).out, "INACTIVE\n") << composer->describe();
        EXPECT_EQ(composer->output().find(secret), std::string::npos) << composer->describe();
        EXPECT_EQ(commandLineOf(composer->pid()).find(secret), std::string::npos);
        composer->signal(SIGTERM);
        EXPECT_TRUE(composer->waitExit());
    }

    // On the command line it is refused, and the refusal does not repeat it.
    Process refused(
        binPath("SkyplanComposerComp"),
        {"-f", fleet->conf("encrypted"), "-o", "corba.ssl.key_file_password:" + secret});
    ASSERT_TRUE(refused.waitExit(20s));
    EXPECT_EQ(refused.exitCode(), 1);
    EXPECT_NE(
        refused.stderrText().find("corba.ssl.key_file_password is refused on the command line"),
        std::string::npos)
        << refused.describe();
    EXPECT_EQ(refused.output().find(secret), std::string::npos);

    // A wrong password stops the program without naming either password.
    TempDir wrong_dir("tls-wrong");
    Process wrong(binPath("SkyplanComposerComp"),
                  {"-f",
                   fleet->conf("encrypted",
                               "corba.ssl.key_file_password_file: " +
                                   wrong_dir.write("password", "not-it\n") + "\n")});
    ASSERT_TRUE(wrong.waitExit(20s));
    EXPECT_NE(wrong.exitCode(), 0) << wrong.describe();
    EXPECT_EQ(wrong.output().find("not-it"), std::string::npos) << wrong.describe();
}

TEST(MakeCerts, KeysAreTheOwnersAloneAndEveryCertificateChainsToTheAuthority)
{
    TempDir dir("make-certs");
    const std::string fleet = dir.file("fleet");
    CommandResult make =
        runProgram(SKYPLAN_SOURCE_DIR "/scripts/make-certs", {fleet, "--hosts", "a,b"}, 60s);
    ASSERT_EQ(make.exitCode, 0) << make.describe();
    for (const std::string name : {"a", "b", "rtctl", "skyplan-tune", "watcher"}) {
        SCOPED_TRACE(name);
        struct stat pem { };
        ASSERT_EQ(::stat((fleet + "/" + name + ".pem").c_str(), &pem), 0);
        EXPECT_EQ(pem.st_mode & 0777, 0600u);
        struct stat crt { };
        ASSERT_EQ(::stat((fleet + "/" + name + ".crt").c_str(), &crt), 0);
        EXPECT_EQ(crt.st_mode & 0777, 0644u);
        CommandResult verify =
            runProgram("/usr/bin/openssl",
                       {"verify", "-CAfile", fleet + "/ca.crt", "-crl_check", "-CRLfile",
                        fleet + "/crl.pem", fleet + "/" + name + ".crt"});
        EXPECT_EQ(verify.exitCode, 0) << verify.describe();
    }
    // The authority's key never sits beside what is handed out.
    EXPECT_FALSE(fs::exists(fleet + "/ca.key"));
    CommandResult again =
        runProgram(SKYPLAN_SOURCE_DIR "/scripts/make-certs", {fleet, "--hosts", "a,c"}, 60s);
    EXPECT_EQ(again.out.find("/a.pem"), std::string::npos) << again.describe();
    EXPECT_NE(again.out.find("/c.pem"), std::string::npos) << again.describe();
    CommandResult bad =
        runProgram(SKYPLAN_SOURCE_DIR "/scripts/make-certs", {fleet, "--hosts", "a b"}, 60s);
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("not a host or tool name"), std::string::npos) << bad.describe();
}

} // namespace
} // namespace skyplan::test
