#include "Fleet.h"

#include "Commands.h"
#include "NamingService.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace skyplan::test {

namespace {

namespace fs = std::filesystem;

// omniORB's TLS transport, in Debian's multiarch library folder.
std::string transportLibrary()
{
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/usr/lib", error))
        if (fs::exists(entry.path() / "libomnisslTP4.so.2"))
            return (entry.path() / "libomnisslTP4.so.2").string();
    return "/usr/lib/libomnisslTP4.so.2";
}
const std::string kMakeCerts = SKYPLAN_SOURCE_DIR "/scripts/make-certs";

void writeText(const std::string& path, const std::string& text)
{
    std::ofstream out(path);
    out << text;
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

void run(const std::string& program, const std::vector<std::string>& args)
{
    CommandResult result = runProgram(program, args, 60s);
    if (result.exitCode != 0)
        throw std::runtime_error(program + " failed: " + result.describe());
}

} // namespace

Fleet::Fleet()
    : m_dir("fleet")
{
    const std::string fleet = m_dir.file("fleet");
    run(kMakeCerts, {fleet, "--hosts", "127.0.0.1", "--tools", "rtctl,watcher,revoked,monitor"});
    run(kMakeCerts,
        {fleet, "--hosts", "expired", "--tools", "", "--startdate", "20200101000000Z", "--enddate",
         "20200102000000Z"});
    run(kMakeCerts, {fleet, "--revoke", "revoked"});
    // Another fleet's member, and a certificate that signed itself.
    run(kMakeCerts, {m_dir.file("other"), "--hosts", "other-authority", "--tools", ""});
    run("/usr/bin/openssl",
        {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-days",
         "30", "-subj", "/O=Skyplan fleet/OU=host/CN=self-signed", "-keyout",
         m_dir.file("self.key"), "-out", m_dir.file("self.crt")});
    m_dir.write("self-signed.pem",
                readFile(m_dir.file("self.key")) + readFile(m_dir.file("self.crt")));
}

std::string Fleet::pem(const std::string& name) const
{
    if (name == "self-signed")
        return m_dir.file("self-signed.pem");
    if (name == "other-authority")
        return m_dir.file("other/other-authority.pem");
    return m_dir.file("fleet/" + name + ".pem");
}

std::string Fleet::conf(const std::string& name, const std::string& extra) const
{
    return m_dir.write(
        "conf-" + name + "-" + std::to_string(std::hash<std::string>{}(extra)) + ".conf",
        "corba.ssl.certificate_authority_file: " + ca() + "\n" + "corba.ssl.key_file: " +
            pem(name) + "\n" + "corba.ssl.crl_file: " + crl() + "\n" + extra);
}

bool tlsNamingServiceAvailable(std::string& why)
{
    const std::vector<std::string> needed = {"/usr/bin/omniNames", "/usr/bin/nameclt",
                                             "/usr/bin/openssl", transportLibrary()};
    for (const auto& path : needed)
        if (!fs::exists(path)) {
            why = path +
                " is missing (Debian packages omniorb-nameserver, omniorb, openssl, "
                "libomniorb4-2)";
            return false;
        }
    return true;
}

TlsNamingService::TlsNamingService(const Fleet& fleet)
    : m_fleet(fleet)
{
    // omniNames takes the key password from its configuration file only;
    // the file is readable by its owner alone.
    m_config = fleet.dir() + "/omninames-tls.cfg";
    writeText(m_config,
              "sslCAFile = " + fleet.ca() + "\nsslKeyFile = " + fleet.pem("127.0.0.1") +
                  "\nsslKeyPassword = unencrypted\nsslVerifyMode = peer,fail\n"
                  "serverTransportRule = * ssl\nclientTransportRule = * ssl\n");
    fs::permissions(m_config, fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::replace);
    for (int attempt = 0; attempt < 3; ++attempt) {
        m_port = freeLoopbackPort();
        m_dataDir.reset(new TempDir("omninames-tls"));
        ProcessOptions options;
        options.logName = "omniNames-tls-" + std::to_string(m_port);
        options.env = {{"OMNIORB_CONFIG", m_config}, {"LD_PRELOAD", transportLibrary()}};
        const std::string port = std::to_string(m_port);
        m_process.reset(new Process("/usr/bin/omniNames",
                                    {"-start", port, "-always", "-datadir", m_dataDir->path(),
                                     "-ORBendPoint", "giop:ssl:127.0.0.1:" + port},
                                    options));
        auto deadline = std::chrono::steady_clock::now() + 10s;
        while (m_process->running() && std::chrono::steady_clock::now() < deadline) {
            if (acceptsConnections(m_port))
                return;
            std::this_thread::sleep_for(20ms);
        }
        m_process->signal(SIGKILL);
        m_process->waitExit(5s);
    }
    throw std::runtime_error("omniNames over TLS did not start");
}

TlsNamingService::~TlsNamingService()
{
    if (m_process && m_process->running()) {
        m_process->signal(SIGTERM);
        if (!m_process->waitExit(5s))
            m_process->signal(SIGKILL);
        m_process->waitExit(5s);
    }
}

std::string TlsNamingService::corbaloc() const
{
    return "corbaloc:ssliop:127.0.0.1:" + std::to_string(m_port);
}

std::vector<std::string> TlsNamingService::componentArgs() const
{
    return {"-o", "corba.nameservers:" + corbaloc()};
}

std::string TlsNamingService::resolve(const std::string& path) const
{
    const std::string config = m_fleet.dir() + "/nameclt-tls.cfg";
    writeText(config,
              "sslCAFile = " + m_fleet.ca() + "\nsslKeyFile = " + m_fleet.pem("rtctl") +
                  "\nsslKeyPassword = unencrypted\nclientTransportRule = * ssl\n");
    ProcessOptions options;
    options.env = {{"OMNIORB_CONFIG", config}, {"LD_PRELOAD", transportLibrary()}};
    CommandResult result =
        runProgram("/usr/bin/nameclt",
                   {"-ORBInitRef", "NameService=" + corbaloc() + "/NameService", "resolve", path},
                   20s, options);
    std::string ior = result.out;
    while (!ior.empty() && (ior.back() == '\n' || ior.back() == ' '))
        ior.pop_back();
    return result.exitCode == 0 && ior.compare(0, 4, "IOR:") == 0 ? ior : "";
}

std::string TlsNamingService::log() const
{
    return m_process ? m_process->describe() : "";
}

} // namespace skyplan::test
