// The TLS settings read from rtc.conf keys, the ORB arguments they make and
// the naming service addresses they reach, without an ORB.
#include <rtm/SecureTransport.h>

#include "tls/ChangeRights.h"

#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

using RTC::tls::Mode;
using skyplan::test::TempDir;

coil::Properties properties(const std::vector<std::pair<std::string, std::string>>& entries)
{
    coil::Properties config;
    for (const auto& [key, value] : entries)
        config.setProperty(key, value);
    return config;
}

struct Files {
    TempDir dir{"tls-settings"};
    std::string ca = dir.write("ca.crt", "x");
    std::string key = dir.write("host.pem", "x");
    std::string password = dir.write("password", "from-file\r\n");
};

TEST(TlsSettings, ModeFollowsTheKeysAndAPreloadOfTheMiddlewaresModule)
{
    Files f;
    struct Case {
        std::string name;
        std::vector<std::pair<std::string, std::string>> keys;
        Mode mode;
        bool fatal;
        std::string problem; // part of the one line, "" for none
    };
    const std::vector<Case> cases = {
        {"nothing set", {}, Mode::Plain, false, ""},
        {"explicitly plain", {{"corba.ssl.mode", "plain"}}, Mode::Plain, false, ""},
        {"keys set",
         {{"corba.ssl.certificate_authority_file", f.ca}, {"corba.ssl.key_file", f.key}},
         Mode::TlsOnly,
         false,
         ""},
        {"tls and plain",
         {{"corba.ssl.certificate_authority_file", f.ca},
          {"corba.ssl.key_file", f.key},
          {"corba.ssl.mode", "TLS_and_plain"}},
         Mode::TlsAndPlain,
         false,
         ""},
        {"preload alone is silent",
         {{"manager.preload.modules", "SSLTransport.so"},
          {"corba.ssl.certificate_authority_file", f.ca},
          {"corba.ssl.key_file", f.key}},
         Mode::TlsOnly,
         false,
         ""},
        {"another module",
         {{"manager.preload.modules", "Foo.so"}},
         Mode::Plain,
         false,
         "module \"Foo.so\""},
        {"preload without keys",
         {{"manager.preload.modules", "SSLTransport"}},
         Mode::TlsOnly,
         true,
         "corba.ssl.certificate_authority_file is not set"},
        {"unreadable key",
         {{"corba.ssl.certificate_authority_file", f.ca},
          {"corba.ssl.key_file", f.dir.file("missing.pem")}},
         Mode::TlsOnly,
         true,
         "cannot read corba.ssl.key_file"},
        {"unreadable revocation list",
         {{"corba.ssl.certificate_authority_file", f.ca},
          {"corba.ssl.key_file", f.key},
          {"corba.ssl.crl_file", f.dir.file("none.pem")}},
         Mode::TlsOnly,
         true,
         "cannot read corba.ssl.crl_file"},
        {"plain with keys set",
         {{"corba.ssl.certificate_authority_file", f.ca},
          {"corba.ssl.key_file", f.key},
          {"corba.ssl.mode", "plain"}},
         Mode::Plain,
         true,
         "is not one of tls_only, tls_and_plain"},
        {"unknown mode",
         {{"corba.ssl.mode", "maybe"}},
         Mode::Plain,
         true,
         "\"maybe\" is not one of"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> problems;
        bool fatal = false;
        RTC::tls::Settings settings =
            RTC::tls::settingsFrom(properties(c.keys), {}, nullptr, problems, fatal);
        if (!c.fatal) {
            EXPECT_EQ(settings.mode, c.mode);
        }
        EXPECT_EQ(fatal, c.fatal);
        if (c.problem.empty()) {
            EXPECT_TRUE(problems.empty()) << problems.front();
        } else {
            ASSERT_FALSE(problems.empty());
            EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
        }
    }
}

TEST(TlsSettings, PasswordComesFromTheFileTheConfigurationOrTheEnvironmentNeverTheCommandLine)
{
    Files f;
    const std::vector<std::pair<std::string, std::string>> tls = {
        {"corba.ssl.certificate_authority_file", f.ca}, {"corba.ssl.key_file", f.key}};
    auto with = [&](std::vector<std::pair<std::string, std::string>> more) {
        more.insert(more.end(), tls.begin(), tls.end());
        return properties(more);
    };
    struct Case {
        std::string name;
        coil::Properties config;
        const char* env;
        std::string password;
    };
    const std::vector<Case> cases = {
        {"file first",
         with({{"corba.ssl.key_file_password_file", f.password},
               {"corba.ssl.key_file_password", "conf"}}),
         "env", "from-file"},
        {"configuration file", with({{"corba.ssl.key_file_password", "conf"}}), "env", "conf"},
        {"environment", with({}), "env", "env"},
        {"none: an unencrypted key", with({}), nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> problems;
        bool fatal = false;
        EXPECT_EQ(RTC::tls::settingsFrom(c.config, {}, c.env, problems, fatal).password,
                  c.password);
        EXPECT_FALSE(fatal);
    }

    std::vector<std::string> problems;
    bool fatal = false;
    RTC::tls::settingsFrom(with({{"corba.ssl.key_file_password", "secret-on-the-line"}}),
                           {"corba.ssl.key_file_password"}, nullptr, problems, fatal);
    EXPECT_TRUE(fatal);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("refused on the command line"), std::string::npos);
    EXPECT_EQ(problems[0].find("secret-on-the-line"), std::string::npos);
}

TEST(TlsSettings, OrbArgumentsTurnPlainEndpointsIntoTlsOnesAndAddTheTransportRules)
{
    RTC::tls::Settings only;
    only.mode = Mode::TlsOnly;
    RTC::tls::Settings both;
    both.mode = Mode::TlsAndPlain;
    using Args = std::vector<std::string>;
    const Args plain = {"-ORBendPoint", "giop:tcp:127.0.0.1:2810", "-ORBgiopMaxMsgSize",
                        "67108864"};
    struct Case {
        std::string name;
        RTC::tls::Settings settings;
        Args in;
        Args out;
    };
    const std::vector<Case> cases = {
        {"plain stays as it is", RTC::tls::Settings{}, plain, plain},
        {"tls only",
         only,
         plain,
         {"-ORBendPoint", "giop:ssl:127.0.0.1:2810", "-ORBgiopMaxMsgSize", "67108864",
          "-ORBserverTransportRule", "* ssl", "-ORBclientTransportRule", "* ssl"}},
        {"tls and plain",
         both,
         plain,
         {"-ORBendPoint", "giop:tcp:127.0.0.1:2810", "-ORBendPoint",
          "giop:ssl:127.0.0.1:", "-ORBgiopMaxMsgSize", "67108864", "-ORBserverTransportRule",
          "* unix,ssl,tcp", "-ORBclientTransportRule", "* unix,ssl,tcp"}},
        {"no endpoint: every interface",
         only,
         {},
         {"-ORBendPoint", "giop:ssl::", "-ORBserverTransportRule", "* ssl",
          "-ORBclientTransportRule", "* ssl"}},
        {"the middleware's corba.args",
         only,
         {"-ORBendPoint", "giop:tcp:10.0.0.2:", "-ORBserverTransportRule", "* ssl",
          "-ORBclientTransportRule", "* ssl", "-ORBendPoint", "giop:ssl::"},
         {"-ORBserverTransportRule", "* ssl", "-ORBclientTransportRule", "* ssl", "-ORBendPoint",
          "giop:ssl::"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RTC::tls::orbArguments(c.settings, c.in), c.out);
    }
}

TEST(TlsSettings, QuotedOrbArgumentsStayTogether)
{
    EXPECT_EQ(
        RTC::tls::splitOrbArguments("-ORBserverTransportRule \"* ssl\"  -ORBendPoint giop:ssl::"),
        (std::vector<std::string>{"-ORBserverTransportRule", "* ssl", "-ORBendPoint",
                                  "giop:ssl::"}));
    EXPECT_EQ(RTC::tls::splitOrbArguments(" \t"), std::vector<std::string>{});
    EXPECT_EQ(RTC::tls::splitOrbArguments("\"\""), std::vector<std::string>{""});
}

TEST(TlsSettings, NamingServiceAddressesInEveryForm)
{
    struct Case {
        std::string text;
        bool ok;
        std::string hostPort;
        bool tls;
    };
    const std::vector<Case> cases = {
        {"localhost", true, "localhost:2809", false},
        {"10.0.0.2:2810", true, "10.0.0.2:2810", false},
        {"corbaloc:ssliop:vehicle-a:2809", true, "vehicle-a:2809", true},
        {"corbaloc:ssliop:vehicle-a:2809/NameService", true, "vehicle-a:2809", true},
        {"corbaloc:iiop:[::1]", true, "[::1]:2809", false},
        {"corbaloc:uiop:/tmp/x", false, "", false},
        {"corbaloc:ssliop:", false, "", false},
        {":2809", false, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        RTC::tls::NameServiceAddress address;
        EXPECT_EQ(RTC::tls::parseNameServiceAddress(c.text, address), c.ok);
        if (c.ok) {
            EXPECT_EQ(address.hostPort, c.hostPort);
            EXPECT_EQ(address.tls, c.tls);
        }
    }

    RTC::tls::Settings only;
    only.mode = Mode::TlsOnly;
    RTC::tls::Settings both;
    both.mode = Mode::TlsAndPlain;
    EXPECT_EQ(RTC::tls::reachableLocation(only, "corbaloc:iiop:h:2809/NameService"),
              "corbaloc:ssliop:h:2809/NameService");
    EXPECT_EQ(RTC::tls::reachableLocation(both, "corbaloc:iiop:h:2809/NameService"),
              "corbaloc:iiop:h:2809/NameService");
    EXPECT_EQ(RTC::tls::reachableLocation(both, "corbaloc:ssliop:h:2809"),
              "corbaloc:ssliop:h:2809/NameService");
    EXPECT_EQ(RTC::tls::reachableLocation(RTC::tls::Settings{}, "IOR:0102"), "IOR:0102");
}

} // namespace

namespace {

TEST(ChangeRights, GettersReadEverythingElseChanges)
{
    for (const char* read :
         {"get_component_profile", "GetSkyplanComposeMode", "is_alive", "_is_a", "_non_existent"})
        EXPECT_FALSE(RTC::tls::changesState(read)) << read;
    for (const char* change :
         {"activate_component", "set_configuration_set_values", "notify_connect", "put",
          "SetSkyplanComposeMode", "ReqNM33CaptureTrigger", "exit", "anything_new"})
        EXPECT_TRUE(RTC::tls::changesState(change)) << change;
}

TEST(ChangeRights, NamedCommonNamesMayChangeOthersMayNot)
{
    EXPECT_EQ(RTC::tls::commonName("/CN=vehicle-a/O=Skyplan fleet/OU=host"), "vehicle-a");
    EXPECT_EQ(RTC::tls::commonName("/O=Skyplan fleet/OU=tool/CN=watcher"), "watcher");
    EXPECT_EQ(RTC::tls::commonName("/O=Skyplan fleet"), "");

    const RTC::tls::ChangeRights none;
    EXPECT_FALSE(none.restricted());
    EXPECT_TRUE(none.allows("anyone"));
    const RTC::tls::ChangeRights listed(" vehicle-a, watcher ,, ");
    EXPECT_TRUE(listed.restricted());
    EXPECT_EQ(listed.names(), (std::vector<std::string>{"vehicle-a", "watcher"}));
    EXPECT_TRUE(listed.allows("watcher"));
    EXPECT_FALSE(listed.allows("monitor"));
    EXPECT_FALSE(listed.allows("")); // a plain connection has no name
    EXPECT_TRUE(RTC::tls::ChangeRights("*").allows("monitor"));
}

TEST(ChangeRights, OneRefusalLinePerSubjectAMinuteAndBoundedMemory)
{
    RTC::tls::RefusalLines lines;
    const auto t0 = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    EXPECT_TRUE(lines.shouldReport("/CN=monitor", t0));
    EXPECT_FALSE(lines.shouldReport("/CN=monitor", t0 + std::chrono::seconds(59)));
    EXPECT_TRUE(lines.shouldReport("/CN=other", t0 + std::chrono::seconds(1)));
    EXPECT_TRUE(lines.shouldReport("/CN=monitor", t0 + std::chrono::seconds(60)));
    // A flood of new subjects: lines stop once the table is full, and come
    // back when the old entries age out.
    int reported = 0;
    for (int i = 0; i < 10000; ++i)
        reported +=
            lines.shouldReport("/CN=flood" + std::to_string(i), t0 + std::chrono::seconds(61));
    EXPECT_LE(reported, 256);
    EXPECT_TRUE(lines.shouldReport("/CN=late", t0 + std::chrono::minutes(3)));
}

} // namespace
