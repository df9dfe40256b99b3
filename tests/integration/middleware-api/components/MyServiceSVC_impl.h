// -*- C++ -*-
// MyServiceSVC_impl: the MyService servant; keeps what it was given.
#include "MyServiceSkel.h"

#ifndef MYSERVICESVC_IMPL_H
#define MYSERVICESVC_IMPL_H

class MyServiceSVC_impl : public virtual POA_MyService,
                          public virtual PortableServer::RefCountServantBase {
public:
    MyServiceSVC_impl();
    virtual ~MyServiceSVC_impl();

    char* echo(const char* msg) throw(CORBA::SystemException);
    MyService::EchoList* get_echo_history() throw(CORBA::SystemException);
    void set_value(CORBA::Float value) throw(CORBA::SystemException);
    CORBA::Float get_value() throw(CORBA::SystemException);
    MyService::ValueList* get_value_history() throw(CORBA::SystemException);

private:
    CORBA::Float m_value;
    MyService::EchoList m_echoList;
    MyService::ValueList m_valueList;
};

#endif // MYSERVICESVC_IMPL_H
