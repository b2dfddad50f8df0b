/*
 * Queries and merges the reasons a WorkResult gathers. include keeps the first copy of each reason
 * and ORs portOpened, leaving the outcome, message and facts as they are.
 */
#include "work_result.h"

#include <algorithm>

bool WorkResult::has(Reason::Kind kind) const
{
    return std::any_of(reasons.begin(), reasons.end(),
                       [kind](const Reason &reason) { return reason.kind == kind; });
}

void WorkResult::include(const WorkResult &part)
{
    portOpened = portOpened || part.portOpened;
    for (const Reason &reason : part.reasons) {
        if (!reasons.contains(reason))
            reasons.append(reason);
    }
}

QString WorkResult::explanation() const
{
    QStringList texts;
    for (const Reason &reason : reasons)
        texts << reason.text;
    return texts.join(u'\n');
}
