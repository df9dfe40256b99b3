// call: one operation of a provided service, through the ORB's dynamic
// invocation interface so rtctl needs no stubs of the service. An operation
// called without an argument is taken for a getter returning a long (its
// result is printed); with an integer argument, for a setter returning void.
#include "Client.h"

#include <omniORB4/CORBA.h>

#include <iostream>

namespace rtctl {

namespace {

// The reference of a provided interface, as the port lists it in its
// profile under "port.<type>.<instance>".
std::string providerIor(const RTC::PortProfile& profile, const std::string& instance)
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
        throw Error("port " + std::string(profile.name.in()) + " provides no interface " + instance +
                    " (interfaces: " + (names.empty() ? "none" : names) + ")");
    const std::string key = "port." + type + "." + instance;
    for (CORBA::ULong i = 0; i < profile.properties.length(); ++i)
        if (key == profile.properties[i].name.in())
            return anyText(profile.properties[i].value);
    throw Error("port " + std::string(profile.name.in()) + " lists " + instance + " without its reference");
}

// What came back from one dynamic invocation.
struct Outcome {
    bool ok = true;
    bool unknownOperation = false;  // BAD_OPERATION: no such operation
    bool noResult = false;          // MARSHAL: the reply did not hold the expected result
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

std::string failure(const std::string& operation, const std::string& instance, const Outcome& outcome)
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
    CORBA::Object_var target = client.orb()->string_to_object(providerIor(profile.in(), instance).c_str());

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
    table.add({"call", "COMP:SERVICE_PORT INSTANCE OPERATION [INTEGER]",
               "call a provided service's operation; prints a getter's result", callVerb});
}

} // namespace rtctl
