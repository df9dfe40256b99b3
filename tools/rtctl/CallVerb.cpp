// call: one operation of a provided service, through the ORB's dynamic
// invocation interface so rtctl needs no stubs of the service. An operation
// called without an argument is taken for a getter returning a long (its
// result is printed); with an integer argument, for a setter returning void.
// The reference comes from the port profile, or else from a short
// connection of the port alone, where the middleware's ports publish it.
#include "VerbTable.h"

#include <client/Client.h>

#include <omniORB4/CORBA.h>

#include <iostream>
#include <memory>

namespace rtctl {

namespace {

// The type of the interface the port provides under instance; throws Error
// listing the interfaces there are.
std::string providedType(const RTC::PortProfile& profile, const std::string& instance)
{
    std::string type;
    std::string names;
    for (CORBA::ULong i = 0; i < profile.interfaces.length(); ++i) {
        const RTC::PortInterfaceProfile& itf = profile.interfaces[i];
        names += (names.empty() ? "" : ", ") + std::string(itf.instance_name.in());
        if (instance == itf.instance_name.in() && itf.polarity == RTC::PROVIDED)
            type = itf.type_name.in();
    }
    if (type.empty())
        throw Error("port " + std::string(profile.name.in()) + " provides no interface " +
                    instance + " (interfaces: " + (names.empty() ? "none" : names) + ")");
    return type;
}

bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() &&
        text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A provided reference in either form the middleware publishes:
// "port.<type>.<instance>", or "<component>.port.<port>.provided.<type>.<instance>";
// "" when neither is there.
std::string providedReference(const SDOPackage::NVList& properties, const std::string& type,
                              const std::string& instance)
{
    const std::string older = "port." + type + "." + instance;
    const std::string qualified = ".provided." + type + "." + instance;
    for (CORBA::ULong i = 0; i < properties.length(); ++i) {
        std::string key = properties[i].name.in();
        if (key == older || (endsWith(key, qualified) && key.find(".port.") != std::string::npos)) {
            std::string ior = anyText(properties[i].value);
            if (!ior.empty())
                return ior;
        }
    }
    return "";
}

// A connection of the service port alone, made only to learn a reference
// that the port publishes at connect time; disconnected when it goes.
class ShortConnection {
public:
    explicit ShortConnection(RTC::PortService_ptr port)
        : m_port(RTC::PortService::_duplicate(port))
    {
        m_profile.name = "rtctl.call";
        m_profile.connector_id = "";
        m_profile.ports.length(1);
        m_profile.ports[0] = RTC::PortService::_duplicate(port);
        RTC::ReturnCode_t result;
        try {
            result = m_port->connect(m_profile);
        } catch (const CORBA::Exception& e) {
            throw Error("cannot connect the service port to learn its references (" +
                        exceptionText(e) + ")");
        }
        if (result != RTC::RTC_OK)
            throw Error(std::string("cannot connect the service port to learn its references: ") +
                        returnCodeName(result));
    }
    ~ShortConnection()
    {
        try {
            m_port->disconnect(m_profile.connector_id);
        } catch (const CORBA::Exception&) {
            // The port went away: nothing is left to undo.
        }
    }
    ShortConnection(const ShortConnection&) = delete;
    ShortConnection& operator=(const ShortConnection&) = delete;

    const SDOPackage::NVList& properties() const { return m_profile.properties; }

private:
    RTC::PortService_var m_port;
    RTC::ConnectorProfile m_profile;
};

// What came back from one dynamic invocation.
struct Outcome {
    bool ok = true;
    bool unknownOperation = false; // BAD_OPERATION: no such operation
    bool noResult = false; // MARSHAL: the reply did not hold the expected result
    std::string exception;
};

Outcome classify(const CORBA::Exception& e)
{
    Outcome outcome;
    outcome.ok = false;
    outcome.unknownOperation = CORBA::BAD_OPERATION::_downcast(&e) != nullptr;
    outcome.noResult = CORBA::MARSHAL::_downcast(&e) != nullptr;
    outcome.exception = exceptionText(e);
    return outcome;
}

Outcome invoke(CORBA::Request_ptr request)
{
    try {
        request->invoke();
    } catch (const CORBA::Exception& e) {
        return classify(e);
    }
    CORBA::Exception* carried = request->env()->exception();
    return carried ? classify(*carried) : Outcome{};
}

std::string failure(const std::string& operation, const std::string& instance,
                    const Outcome& outcome)
{
    if (outcome.unknownOperation)
        return "interface " + instance + " has no operation " + operation;
    return "call " + instance + "." + operation + " failed (" + outcome.exception + ")";
}

int callVerb(Client& client, const std::vector<std::string>& args)
{
    if (args.size() != 3 && args.size() != 4)
        throw UsageError("usage: rtctl call COMP:SERVICE_PORT INSTANCE OPERATION [INTEGER]");
    std::int32_t argument = 0;
    bool has_argument = args.size() == 4;
    if (has_argument && !parseInt32(args[3], argument))
        throw UsageError("\"" + args[3] + "\" is not a 32-bit integer");

    RTC::RTObject_var comp;
    RTC::PortService_var port = client.resolvePort(args[0], comp.out());
    RTC::PortProfile_var profile = port->get_port_profile();
    const std::string& instance = args[1];
    const std::string& operation = args[2];
    const std::string type = providedType(profile.in(), instance);
    std::string ior = providedReference(profile->properties, type, instance);
    // The middleware's ports publish references only in a connector profile:
    // connect this one port for as long as the call takes.
    std::unique_ptr<ShortConnection> connection;
    if (ior.empty()) {
        connection = std::make_unique<ShortConnection>(port.in());
        ior = providedReference(connection->properties(), type, instance);
    }
    if (ior.empty())
        throw Error("port " + std::string(profile->name.in()) + " lists " + instance +
                    " without its reference, in its profile or at connect");
    CORBA::Object_var target;
    try {
        target = client.orb()->string_to_object(ior.c_str());
    } catch (const CORBA::Exception& e) {
        throw Error("port " + std::string(profile->name.in()) + " gives " + instance +
                    " a reference that is not one (" + exceptionText(e) + ")");
    }

    if (has_argument) {
        CORBA::Request_var request = target->_request(operation.c_str());
        request->add_in_arg() <<= static_cast<CORBA::Long>(argument);
        request->set_return_type(CORBA::_tc_void);
        Outcome outcome = invoke(request);
        if (!outcome.ok)
            throw Error(failure(operation, instance, outcome));
        return 0;
    }

    CORBA::Request_var request = target->_request(operation.c_str());
    request->set_return_type(CORBA::_tc_long);
    Outcome outcome = invoke(request);
    if (outcome.noResult) {
        // No long in the reply: an operation without a result. Calling it
        // again is harmless for the argument-less operations this is for.
        CORBA::Request_var plain = target->_request(operation.c_str());
        plain->set_return_type(CORBA::_tc_void);
        outcome = invoke(plain);
        if (outcome.ok)
            return 0;
    }
    if (!outcome.ok)
        throw Error(failure(operation, instance, outcome));
    CORBA::Long result = 0;
    request->return_value() >>= result;
    std::cout << result << "\n";
    return 0;
}

} // namespace

void registerCallVerb(VerbTable& table)
{
    table.add(
        {"call", "COMP:SERVICE_PORT INSTANCE OPERATION [INTEGER]",
         "call a provided service's operation; prints a getter's result. The reference comes\n"
         "      from the port profile, else from a short connect and disconnect of the port",
         callVerb});
}

} // namespace rtctl
