// Which reference a service consumer takes from a connection's properties.
#include "component/ConsumerLookup.h"

#include <gtest/gtest.h>

namespace {

using Properties = std::vector<std::pair<std::string, std::string>>;

const std::string kRequired = "Cons0.port.svc.required.MyService.myservice0";
const std::string kProvided = "Prov0.port.svc.provided.MyService.myservice0";
const std::string kOlder = "port.MyService.myservice0";

TEST(ConsumerLookup, TakesTheNamedKeyThenTheOlderOneThenTheOnlyProvider)
{
    struct Case {
        const char* what;
        Properties properties;
        std::vector<std::string> own;
        std::string ior;
        std::string why; // a part of the reason when there is no reference
    } cases[] = {
        {"required names a provider key",
         {{kProvided, "IOR:a"}, {kOlder, "IOR:b"}, {kRequired, kProvided}},
         {},
         "IOR:a",
         ""},
        {"required holds a reference",
         {{kRequired, "IOR:direct"}, {kOlder, "IOR:b"}},
         {},
         "IOR:direct",
         ""},
        {"required names a key the connection lacks",
         {{kRequired, "Other0.port.x.provided.y.z"}},
         {},
         "",
         "offers no reference under it"},
        {"older key of the same type and instance", {{kOlder, "IOR:b"}}, {}, "IOR:b", ""},
        {"older key that is the port's own provider",
         {{kOlder, "IOR:own"}},
         {"IOR:own"},
         "",
         "offers no provider of MyService"},
        {"the one provider of the type, another instance name",
         {{"Prov0.port.svc.provided.MyService.other", "IOR:c"}, {"port.MyService.other", "IOR:c"}},
         {},
         "IOR:c",
         ""},
        {"two providers of the type",
         {{"A0.port.svc.provided.MyService.one", "IOR:1"},
          {"B0.port.svc.provided.MyService.two", "IOR:2"}},
         {},
         "",
         "name one with " + kRequired},
        {"providers of other types only",
         {{"A0.port.svc.provided.Other.one", "IOR:1"}},
         {},
         "",
         "offers no provider of MyService"},
        {"nothing", {}, {}, "", "offers no provider"},
    };
    for (const Case& c : cases) {
        RTC::ConsumerLookup found =
            RTC::lookUpProvider("Cons0.svc", "MyService", "myservice0", c.properties, c.own);
        EXPECT_EQ(c.ior, found.ior) << c.what;
        if (c.why.empty())
            EXPECT_TRUE(found.why.empty()) << c.what << ": " << found.why;
        else
            EXPECT_NE(std::string::npos, found.why.find(c.why)) << c.what << ": " << found.why;
    }
}

TEST(ConsumerLookup, QualifiedKeysSplitThePortProfileName)
{
    EXPECT_EQ("Comp0.port.svc.required.T.i",
              RTC::qualifiedInterfaceKey("Comp0.svc", "required", "T", "i"));
    EXPECT_EQ(".port.svc.provided.T.i", RTC::qualifiedInterfaceKey("svc", "provided", "T", "i"));
}

} // namespace
