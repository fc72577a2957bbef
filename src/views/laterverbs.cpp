#include "views/actions.h"

namespace tuvel::views {

namespace {

// The keys that views and the main window of later domains send. A domain that brings one of these verbs deletes
// its line here and declares the verb beside its views.
const Verb Later[] = {
    {"anomaly:ack:", Verb::Prefix, nullptr},
    {"anomaly:reset", Verb::Whole, nullptr},
    {"reminder:done:", Verb::Prefix, nullptr},
    {"reminder:delete:", Verb::Prefix, nullptr},
    {"docrule:delete:", Verb::Prefix, nullptr},
};

} // namespace

Verbs laterVerbs()
{
    return Later;
}

} // namespace tuvel::views
