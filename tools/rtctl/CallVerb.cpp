// call: one operation of a provided service, through the ORB's dynamic
// invocation interface, with the arguments and result converted by the
// operation's declared types: from this system's service IDLs (built in) or
// from IDL files given with --idl. An operation whose signature rtctl does
// not know is refused before anything is sent. The reference comes from the
// port profile, or else from a short connection of the port alone, where the
// middleware's ports publish it.
#include "VerbTable.h"

#include "DynValue.h"
#include "SignatureSources.h"
#include "VerbOptions.h"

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

struct CallOptions {
    std::string port;
    std::string instance;
    std::string operation;
    std::vector<std::string> arguments;
    std::vector<std::string> idlFiles; // --idl
    std::vector<std::string> includeDirs; // -I
    bool json = false;
};

CallOptions parseCall(const std::vector<std::string>& args)
{
    CallOptions options;
    std::vector<std::string> words;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--idl")
            options.idlFiles.push_back(optionValue(args, i));
        else if (arg == "-I")
            options.includeDirs.push_back(optionValue(args, i));
        else if (arg.compare(0, 2, "-I") == 0)
            options.includeDirs.push_back(arg.substr(2));
        else if (arg == "--json")
            options.json = true;
        else if (arg == "--")
            words.insert(words.end(), args.begin() + static_cast<long>(i) + 1, args.end()),
                i = args.size();
        else
            words.push_back(arg);
    }
    if (words.size() < 3)
        throw UsageError("usage: rtctl call COMP:SERVICE_PORT INSTANCE OPERATION [ARG...] "
                         "[--json] [--idl FILE]... [-I DIR]...");
    options.port = words[0];
    options.instance = words[1];
    options.operation = words[2];
    options.arguments.assign(words.begin() + 3, words.end());
    return options;
}

// The interface the port names; throws Error, before anything is sent,
// when rtctl has no signature for it.
const Interface& interfaceFor(const std::vector<Interface>& known, const std::string& type,
                              const std::string& port)
{
    std::vector<const Interface*> matches;
    for (const Interface& itf : known)
        if (interfaceMatches(itf, type))
            matches.push_back(&itf);
    if (matches.empty())
        throw Error("rtctl knows no signature of interface " + type + " (port " + port +
                    "); give its IDL with --idl FILE [-I DIR]");
    if (matches.size() > 1) {
        std::string names;
        for (const Interface* itf : matches)
            names += " " + itf->repoId;
        throw Error("interface name " + type + " matches several interfaces:" + names);
    }
    return *matches[0];
}

std::string parameterList(const Operation& op)
{
    std::string text;
    for (const Parameter& p : op.parameters) {
        text += text.empty() ? "" : ", ";
        text += (p.direction == Direction::In        ? "in "
                     : p.direction == Direction::Out ? "out "
                                                     : "inout ") +
            typeName(*p.type) + " " + p.name;
    }
    return text;
}

const Operation& operationFor(const Interface& itf, const std::string& name)
{
    const Operation* op = itf.find(name);
    if (op == nullptr) {
        std::string names;
        for (const Operation& known : itf.operations)
            names += (names.empty() ? "" : ", ") + known.name;
        throw Error("interface " + itf.scopedName + " has no operation " + name +
                    " (operations: " + (names.empty() ? "none" : names) + ")");
    }
    std::string part = unsupportedPart(*op->result);
    for (const Parameter& p : op->parameters)
        if (part.empty())
            part = unsupportedPart(*p.type);
    if (!part.empty())
        throw Error(itf.scopedName + "::" + name + " uses " + part +
                    ", which rtctl cannot convert");
    return *op;
}

// The arguments converted by their declared types, before anything is sent.
std::vector<Json> convertArguments(const Operation& op, const std::vector<std::string>& texts)
{
    std::vector<const Parameter*> inputs;
    for (const Parameter& p : op.parameters)
        if (p.direction != Direction::Out)
            inputs.push_back(&p);
    if (inputs.size() != texts.size())
        throw UsageError(op.name + " takes " + std::to_string(inputs.size()) + " argument" +
                         (inputs.size() == 1 ? "" : "s") + " (" + parameterList(op) + "), not " +
                         std::to_string(texts.size()));
    std::vector<Json> values;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        try {
            values.push_back(parseValueText(*inputs[i]->type, texts[i]));
        } catch (const ValueError& e) {
            throw UsageError("argument " + inputs[i]->name + " of " + op.name + " (" +
                             typeName(*inputs[i]->type) + "): " +
                             std::string(e.what()).substr(std::string(e.what()).find(": ") + 2));
        }
    }
    return values;
}

std::string callFailure(Client& client, RTC::RTObject_ptr comp, const std::string& label,
                        const CORBA::Exception& e)
{
    std::string text = "call " + label + " failed (" + exceptionText(e) + ")";
    if (CORBA::OBJECT_NOT_EXIST::_downcast(&e) != nullptr) {
        std::string state;
        try {
            RTC::ExecutionContext_var context = client.ownContext(comp);
            state = stateName(context->get_component_state(comp));
        } catch (...) {
            state = "unknown";
        }
        text += ": the service object is not there; the middleware's components serve their "
                "provided services only while active (component state " +
            state + "; rtctl activate COMP)";
    }
    if (CORBA::BAD_OPERATION::_downcast(&e) != nullptr)
        text += ": the object does not know the operation; is --idl the IDL it was built from?";
    if (CORBA::MARSHAL::_downcast(&e) != nullptr)
        text += ": the reply does not fit the declared types; is --idl the IDL it was built from?";
    return text;
}

void printOutcome(const Operation& op, const CORBA::Any& result,
                  const std::vector<std::pair<const Parameter*, CORBA::Any*>>& outs,
                  DynamicAny::DynAnyFactory_ptr factory, bool json)
{
    const bool has_result = op.result->kind != TypeKind::Void;
    if (json) {
        if (outs.empty()) {
            if (has_result)
                std::cout << formatJson(*op.result, fromAny(factory, *op.result, result)) << "\n";
            return;
        }
        std::string text = "{";
        if (has_result)
            text += "\"result\":" + formatJson(*op.result, fromAny(factory, *op.result, result));
        for (const auto& [param, any] : outs)
            text += std::string(text.size() > 1 ? "," : "") + Json(param->name).dump() + ":" +
                formatJson(*param->type, fromAny(factory, *param->type, *any));
        std::cout << text << "}\n";
        return;
    }
    if (has_result)
        std::cout << formatText(*op.result, fromAny(factory, *op.result, result)) << "\n";
    for (const auto& [param, any] : outs)
        std::cout << param->name << ": "
                  << formatText(*param->type, fromAny(factory, *param->type, *any)) << "\n";
}

int callVerb(Client& client, const std::vector<std::string>& args)
{
    CallOptions options = parseCall(args);
    // Everything about the call is settled before anything is sent.
    const std::vector<Interface> known = loadSignatures(options.idlFiles, options.includeDirs);

    RTC::RTObject_var comp;
    RTC::PortService_var port = client.resolvePort(options.port, comp.out());
    RTC::PortProfile_var profile = port->get_port_profile();
    const std::string type = providedType(profile.in(), options.instance);
    const Interface& itf = interfaceFor(known, type, options.port);
    const Operation& op = operationFor(itf, options.operation);
    const std::vector<Json> values = convertArguments(op, options.arguments);

    CORBA::ORB_ptr orb = client.orb();
    DynamicAny::DynAnyFactory_var factory = dynAnyFactory(orb);
    CORBA::Request_var request;
    std::vector<std::pair<const Parameter*, CORBA::Any*>> outs;
    std::vector<CORBA::TypeCode_var> codes;
    // Arguments as anys first: a conversion the ORB refuses sends nothing.
    std::vector<CORBA::Any_var> anys;
    try {
        std::size_t next = 0;
        for (const Parameter& p : op.parameters) {
            codes.emplace_back(toTypeCode(orb, *p.type));
            if (p.direction == Direction::Out)
                anys.emplace_back(nullptr);
            else
                anys.emplace_back(toAny(factory, codes.back(), *p.type, values[next++]));
        }
    } catch (const CORBA::Exception& e) {
        throw Error("cannot convert the arguments of " + op.name + " (" + exceptionText(e) + ")");
    } catch (const ValueError& e) {
        throw Error(e.what());
    }

    std::string ior = providedReference(profile->properties, type, options.instance);
    // The middleware's ports publish references only in a connector profile:
    // connect this one port for as long as the call takes.
    std::unique_ptr<ShortConnection> connection;
    if (ior.empty()) {
        connection = std::make_unique<ShortConnection>(port.in());
        ior = providedReference(connection->properties(), type, options.instance);
    }
    if (ior.empty())
        throw Error("port " + std::string(profile->name.in()) + " lists " + options.instance +
                    " without its reference, in its profile or at connect");
    CORBA::Object_var target;
    try {
        target = orb->string_to_object(ior.c_str());
    } catch (const CORBA::Exception& e) {
        throw Error("port " + std::string(profile->name.in()) + " gives " + options.instance +
                    " a reference that is not one (" + exceptionText(e) + ")");
    }

    request = target->_request(op.name.c_str());
    for (std::size_t i = 0; i < op.parameters.size(); ++i) {
        const Parameter& p = op.parameters[i];
        if (p.direction == Direction::In) {
            request->add_in_arg(p.name.c_str()) = anys[i].in();
        } else {
            CORBA::Any& slot = p.direction == Direction::Out
                ? request->add_out_arg(p.name.c_str())
                : request->add_inout_arg(p.name.c_str());
            if (p.direction == Direction::InOut) {
                slot = anys[i].in();
            } else {
                // The type the reply is read by.
                DynamicAny::DynAny_var blank = factory->create_dyn_any_from_type_code(codes[i]);
                CORBA::Any_var typed = blank->to_any();
                blank->destroy();
                slot = typed.in();
            }
            outs.emplace_back(&p, &slot);
        }
    }
    CORBA::TypeCode_var result_code = toTypeCode(orb, *op.result);
    request->set_return_type(result_code);
    for (const TypePtr& raised : op.raises) {
        CORBA::TypeCode_var code = toTypeCode(orb, *raised);
        CORBA::StructMemberSeq members;
        members.length(code->member_count());
        for (CORBA::ULong m = 0; m < members.length(); ++m) {
            members[m].name = code->member_name(m);
            members[m].type = code->member_type(m);
        }
        CORBA::TypeCode_var exception = orb->create_exception_tc(code->id(), code->name(), members);
        request->exceptions()->add(exception);
    }

    const std::string label = itf.scopedName + "::" + op.name;
    try {
        if (op.oneway)
            request->send_oneway();
        else
            request->invoke();
    } catch (const CORBA::Exception& e) {
        throw Error(callFailure(client, comp, label, e));
    }
    if (CORBA::Exception* carried = request->env()->exception()) {
        if (auto* user = CORBA::UnknownUserException::_downcast(carried)) {
            CORBA::Any& raised = user->exception();
            CORBA::TypeCode_var code = raised.type();
            throw Error("call " + label + " raised " + std::string(code->id()));
        }
        throw Error(callFailure(client, comp, label, *carried));
    }
    if (op.oneway)
        return 0;
    printOutcome(op, request->return_value(), outs, factory, options.json);
    return 0;
}

} // namespace

void registerCallVerb(VerbTable& table)
{
    table.add({"call",
               "COMP:SERVICE_PORT INSTANCE OPERATION [ARG...] [--json] [--idl FILE]... [-I DIR]...",
               "call an operation of a provided service with its arguments converted by their\n"
               "      declared types; prints the result (and out parameters) by type",
               callVerb,
               "  ARG      one per in and inout parameter: integers (range-checked), numbers,\n"
               "           true/false, enumerator names, strings; sequences as a comma list\n"
               "           (1,2,3; \"\" for none) or JSON ([\"a,b\",\"c\"]); structs as JSON\n"
               "  --json   print results as JSON\n"
               "  --idl FILE  the IDL of the service (needs omniidl); this system's service\n"
               "           IDLs are built in. An interface rtctl has no IDL of is refused,\n"
               "           and nothing is sent\n"
               "  -I DIR   where --idl's included IDL files are\n"
               "The reference comes from the port profile, else from a short connect and\n"
               "disconnect of the port.\n",
               "services"});
}

} // namespace rtctl
