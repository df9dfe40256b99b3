// Configuration of one component: parameters bound to member variables and
// named configuration sets ("default" first). Sets may change from any
// thread; bound variables change only in update(), which the component's
// execution context calls between cycles.
#pragma once

#include <coil/Properties.h>
#include <coil/stringutil.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace RTC {

class ConfigAdmin {
public:
    // owner names the component in messages.
    explicit ConfigAdmin(std::string owner = "");

    void setOwnerName(const std::string& owner);

    // Binds var to the parameter and gives it its current value: the active
    // set's, else the default text (which also becomes the default set's
    // value when that set has none). False when the name is bound already.
    template <typename VarType>
    bool bindParameter(const char* param_name, VarType& var, const char* def_val,
                       bool (*trans)(VarType&, const char*) = coil::stringTo)
    {
        std::function<bool(const std::string&)> apply = [&var, trans](const std::string& text) {
            return trans(var, text.c_str());
        };
        // The same conversion into a scratch value: tells whether a text
        // would convert without touching the variable.
        std::function<bool(const std::string&)> check = [trans](const std::string& text) {
            VarType scratch{};
            return trans(scratch, text.c_str());
        };
        return bind(param_name, def_val ? def_val : "", std::move(apply), std::move(check));
    }

    bool isBound(const std::string& param_name) const;
    std::vector<std::string> boundNames() const;

    // Applies the active set to the bound variables where the text differs
    // from what was applied last. A text that does not convert keeps the
    // variable's previous value and is reported once in one line.
    void update();
    // True when update() has something to apply.
    bool isChanged() const;

    // Why values from outside are refused: a name no parameter is bound to,
    // or a text that does not convert to the parameter's type (ranges are
    // the component's business). Empty when every value may go in.
    std::string refusalOf(const coil::Properties& values) const;

    // The most sets a component keeps; addSet refuses more.
    static constexpr std::size_t kMaxSets = 32;

    // Configuration sets. Values of a set merge into it (setSetValues) or
    // replace it (addSet); "default" exists always and cannot be removed.
    // A text that does not convert is replaced in its set by the value in
    // effect, so the sets show what the variables hold.
    std::vector<std::string> setIds() const;
    bool haveSet(const std::string& set_id) const;
    coil::Properties getSet(const std::string& set_id) const;
    bool addSet(const std::string& set_id, const coil::Properties& values);
    bool setSetValues(const std::string& set_id, const coil::Properties& values);
    bool removeSet(const std::string& set_id);
    bool activateSet(const std::string& set_id);
    std::string activeSetId() const;

    // The middleware's names for the above, for component code.
    const char* getActiveId();
    bool haveConfig(const char* config_id) { return haveSet(config_id ? config_id : ""); }
    bool activateConfigurationSet(const char* config_id)
    {
        return activateSet(config_id ? config_id : "");
    }
    bool isActive() const { return true; }
    // Applies the values the named set holds to the bound variables at once,
    // whether it is the active set or not (the active set stays as it is);
    // with a parameter name, only that one. Unknown sets and names: nothing.
    void update(const char* config_set);
    void update(const char* config_set, const char* config_param);

    // Loads "conf.<set>.<name>" entries of a component's properties into the
    // sets (keys beginning with "__", such as widgets, are not parameters).
    void loadSets(const coil::Properties& component_properties);

private:
    struct Binding {
        std::string name;
        std::string defaultText;
        std::function<bool(const std::string&)> apply;
        std::function<bool(const std::string&)> check;
        std::string appliedText;
        std::string effectiveText; // the last text that converted
        bool haveEffective = false;
    };
    struct Set {
        std::string id;
        coil::Properties values;
    };

    bool bind(const std::string& name, const std::string& def,
              std::function<bool(const std::string&)> apply,
              std::function<bool(const std::string&)> check);
    const Binding* findBinding(const std::string& name) const;
    // Puts the binding's value in effect back into the set its text came from.
    void showEffective(const Binding& binding);
    std::string textFor(const Binding& binding) const;
    Set* findSet(const std::string& set_id);
    const Set* findSet(const std::string& set_id) const;
    void applyText(Binding& binding, const std::string& text);

    mutable std::mutex m_mutex;
    std::string m_owner;
    std::vector<Binding> m_bindings;
    std::vector<Set> m_sets;
    void applySet(const std::string& set_id, const std::string* only_param);

    std::string m_active = "default";
    bool m_changed = false;
};

} // namespace RTC
