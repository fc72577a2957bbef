#include "views/actions.h"

namespace tuvel::views {

namespace {

// The keys that views and the main window of later domains send. A domain that brings one of these verbs deletes
// its line here and declares the verb beside its views.
const Verb Later[] = {
    {"budgetline:delete:", Verb::Prefix, nullptr},
    {"allocrule:delete:", Verb::Prefix, nullptr},
};

} // namespace

Verbs laterVerbs()
{
    return Later;
}

} // namespace tuvel::views
