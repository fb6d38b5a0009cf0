/*
 * Classifies a register name by trying a fixed rule table in order. Exact names of the registers
 * that move the autosampler come first and give Motion, then name prefixes give Command, and a
 * name no rule takes is Write.
 */
#include "journal/JournalKinds.h"

namespace {

using C = TJournalClass;

// clang-format off
constexpr TJournalClassRule Rules[] = {
    // A move writes its target into these two and then starts with a motion command.
    {"u16_MovePos1",                  false, C::Motion},
    {"u16_MovePos2",                  false, C::Motion},
    {"K7180CmdsOwner_InitAllAxis",    false, C::Motion},
    {"K7180CmdsOwner_InitAxis",       false, C::Motion},
    {"K7180CmdsOwner_InitXYAxis",     false, C::Motion},
    {"K7180CmdsOwner_MoveAxis",       false, C::Motion},
    {"K7180CmdsOwner_MoveXYAxis",     false, C::Motion},
    {"K7180CmdsOwner_MoveToVial",     false, C::Motion},
    {"K7180CmdsOwner_InjectionValve", false, C::Motion},
    {"K7180CmdsOwner_SyringeValve",   false, C::Motion},
    {"K7180CmdsUser_StopAxis",        false, C::Motion},
    {"K7180CmdsUser_GotoServicePos",  false, C::Motion},
    {"CommonCmdsOwner_",              true,  C::Command},
    {"K7180CmdsOwner_",               true,  C::Command},
    {"K7180CmdsUser_",                true,  C::Command},
    {"CMD_",                          true,  C::Command},
};
// clang-format on

} // namespace

std::span<const TJournalClassRule> JournalClassRules()
{
    return Rules;
}

TJournalClass JournalClassOf(const QString& field)
{
    for (const TJournalClassRule& rule : Rules) {
        // A string_view need not end in a null, so the Latin-1 view is built with the explicit
        // length.
        const QLatin1String name(rule.Name.data(), qsizetype(rule.Name.size()));
        if (rule.Prefix ? field.startsWith(name) : field == name)
            return rule.Class;
    }
    // A name no rule takes, such as a device parameter, is a plain value write.
    return TJournalClass::Write;
}
