// -*- C++ -*-
#include "MyServiceConsumer.h"

#include <string>

static const char* myserviceconsumer_spec[] = {"implementation_id",
                                               "MyServiceConsumer",
                                               "type_name",
                                               "MyServiceConsumer",
                                               "description",
                                               "MyService Consumer Sample component",
                                               "version",
                                               "1.0",
                                               "vendor",
                                               "Skyplan stand-ins",
                                               "category",
                                               "example",
                                               "activity_type",
                                               "DataFlowComponent",
                                               "max_instance",
                                               "10",
                                               "language",
                                               "C++",
                                               "lang_type",
                                               "compile",
                                               "exec_cxt.periodic.rate",
                                               "20.0",
                                               ""};

MyServiceConsumer::MyServiceConsumer(RTC::Manager* manager)
    : RTC::DataFlowComponentBase(manager)
    , m_MyServicePort("MyService")
    , m_connected(false)
{ }

MyServiceConsumer::~MyServiceConsumer() { }

RTC::ReturnCode_t MyServiceConsumer::onInitialize()
{
    m_MyServicePort.registerConsumer("myservice0", "MyService", m_myservice0);
    addPort(m_MyServicePort);
    return RTC::RTC_OK;
}

RTC::ReturnCode_t MyServiceConsumer::onExecute(RTC::UniqueId ec_id)
{
    bool connected = !CORBA::is_nil(m_myservice0._ptr());
    if (connected != m_connected) {
        m_connected = connected;
        std::cout << (connected ? "provider connected" : "provider disconnected") << std::endl;
    }
    if (!connected || std::cin.eof()) {
        return RTC::RTC_OK;
    }
    std::string command;
    std::cin >> command;
    try {
        if (command == "echo") {
            std::string msg;
            std::cin >> msg;
            CORBA::String_var retmsg = m_myservice0->echo(msg.c_str());
            std::cout << "echo() finished: " << retmsg.in() << std::endl;
        } else if (command == "set_value") {
            CORBA::Float val(0.0f);
            std::cin >> val;
            m_myservice0->set_value(val);
            std::cout << "set_value() finished: " << val << std::endl;
        } else if (command == "get_value") {
            std::cout << "Current remote value: " << m_myservice0->get_value() << std::endl;
        } else if (command == "get_echo_history") {
            MyService::EchoList_var echo_history = m_myservice0->get_echo_history();
            std::cout << "echo history:";
            for (CORBA::ULong i(0), len(echo_history->length()); i < len; ++i) {
                std::cout << " " << echo_history[i].in();
            }
            std::cout << std::endl;
        } else if (command == "get_value_history") {
            MyService::ValueList_var value_history = m_myservice0->get_value_history();
            std::cout << "value history:";
            for (CORBA::ULong i(0), len(value_history->length()); i < len; ++i) {
                std::cout << " " << value_history[i];
            }
            std::cout << std::endl;
        } else if (!command.empty()) {
            std::cout << "unknown command: " << command << std::endl;
        }
    } catch (const CORBA::SystemException& e) {
        std::cout << "call failed: " << e._name() << std::endl;
    }
    return RTC::RTC_OK;
}

extern "C" {
void MyServiceConsumerInit(RTC::Manager* manager)
{
    coil::Properties profile(myserviceconsumer_spec);
    manager->registerFactory(profile, RTC::Create<MyServiceConsumer>,
                             RTC::Delete<MyServiceConsumer>);
}
};
