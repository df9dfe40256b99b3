// RTC::CorbaConsumer<T>: the holder of a service reference that a CorbaPort
// fills in when it is connected to a provider of the service and empties
// when that connection ends (CorbaPort::registerConsumer). Component code
// calls the service through operator->() or _ptr(); both give nil while no
// provider is connected.
#ifndef RTM_CORBACONSUMER_H
#define RTM_CORBACONSUMER_H

#include <omniORB4/CORBA.h>

namespace RTC {

class CorbaConsumerBase {
public:
    CorbaConsumerBase()
        : m_objref(CORBA::Object::_nil())
    { }
    CorbaConsumerBase(const CorbaConsumerBase& x)
        : m_objref(CORBA::Object::_duplicate(x.m_objref.in()))
    { }
    CorbaConsumerBase& operator=(const CorbaConsumerBase& x)
    {
        m_objref = CORBA::Object::_duplicate(x.m_objref.in());
        return *this;
    }
    virtual ~CorbaConsumerBase() { }

    // Holds obj (duplicated); false, holding nothing, for nil.
    virtual bool setObject(CORBA::Object_ptr obj)
    {
        if (CORBA::is_nil(obj)) {
            releaseObject();
            return false;
        }
        retire();
        m_objref = CORBA::Object::_duplicate(obj);
        return true;
    }
    // The reference held (borrowed; nil when none).
    virtual CORBA::Object_ptr getObject() { return m_objref.in(); }
    virtual void releaseObject()
    {
        retire();
        m_objref = CORBA::Object::_nil();
    }

protected:
    // A call that is under way through the reference being replaced keeps
    // it: the previous reference lives on until the next change.
    void retire() { m_retired = m_objref._retn(); }

    CORBA::Object_var m_objref;

private:
    CORBA::Object_var m_retired;
};

template <class ObjectType, typename ObjectTypePtr = typename ObjectType::_ptr_type,
          typename ObjectTypeVar = typename ObjectType::_var_type>
class CorbaConsumer : public CorbaConsumerBase {
public:
    CorbaConsumer()
        : m_var(ObjectType::_nil())
    { }
    CorbaConsumer(const CorbaConsumer& x)
        : CorbaConsumerBase(x)
        , m_var(ObjectType::_duplicate(x.m_var.in()))
    { }
    CorbaConsumer& operator=(const CorbaConsumer& x)
    {
        CorbaConsumerBase::operator=(x);
        m_var = ObjectType::_duplicate(x.m_var.in());
        return *this;
    }
    virtual ~CorbaConsumer() { }

    // Holds obj when it is an ObjectType; false, holding nothing, otherwise.
    virtual bool setObject(CORBA::Object_ptr obj)
    {
        if (!CorbaConsumerBase::setObject(obj))
            return false;
        ObjectTypeVar narrowed;
        try {
            narrowed = ObjectType::_narrow(m_objref.in());
        } catch (const CORBA::SystemException&) {
            narrowed = ObjectType::_nil();
        }
        if (CORBA::is_nil(narrowed.in())) {
            releaseObject();
            return false;
        }
        m_retiredVar = m_var._retn();
        m_var = narrowed._retn();
        return true;
    }
    // The typed reference held (borrowed; nil when none).
    inline ObjectTypePtr _ptr() { return m_var.in(); }
    inline ObjectTypePtr operator->() { return m_var.in(); }
    virtual void releaseObject()
    {
        CorbaConsumerBase::releaseObject();
        m_retiredVar = m_var._retn();
        m_var = ObjectType::_nil();
    }

protected:
    ObjectTypeVar m_var;

private:
    ObjectTypeVar m_retiredVar;
};

} // namespace RTC

#endif // RTM_CORBACONSUMER_H
