// -*- C++ -*-
#include "MyServiceSVC_impl.h"
#include <rtm/CORBA_SeqUtil.h>
#include <iostream>

MyServiceSVC_impl::MyServiceSVC_impl()
    : m_value(0.0f)
{ }

MyServiceSVC_impl::~MyServiceSVC_impl() { }

char* MyServiceSVC_impl::echo(const char* msg) throw(CORBA::SystemException)
{
    CORBA_SeqUtil::push_back(m_echoList, CORBA::string_dup(msg));
    std::cout << "MyService::echo() was called: " << msg << std::endl;
    return CORBA::string_dup(msg);
}

MyService::EchoList* MyServiceSVC_impl::get_echo_history() throw(CORBA::SystemException)
{
    std::cout << "MyService::get_echo_history() was called" << std::endl;
    MyService::EchoList_var el = new MyService::EchoList(m_echoList);
    return el._retn();
}

void MyServiceSVC_impl::set_value(CORBA::Float value) throw(CORBA::SystemException)
{
    CORBA_SeqUtil::push_back(m_valueList, value);
    m_value = value;
    std::cout << "MyService::set_value() was called: " << value << std::endl;
}

CORBA::Float MyServiceSVC_impl::get_value() throw(CORBA::SystemException)
{
    std::cout << "MyService::get_value() was called: " << m_value << std::endl;
    return m_value;
}

MyService::ValueList* MyServiceSVC_impl::get_value_history() throw(CORBA::SystemException)
{
    std::cout << "MyService::get_value_history() was called" << std::endl;
    MyService::ValueList_var vl = new MyService::ValueList(m_valueList);
    return vl._retn();
}
