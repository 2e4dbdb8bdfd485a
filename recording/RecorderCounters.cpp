/*
 * Adds one retention sweep's removals and bytes to the running totals, reason by reason; the
 * static assert keeps both arrays the same length.
 */
#include "recording/RecorderCounters.h"

#include "library/Retention.h"

void RecorderCounters::swept(const retention::Outcome& outcome) {
    static_assert(std::tuple_size_v<decltype(retentionRemoved)> ==
                  std::tuple_size_v<decltype(outcome.byReason)>);
    for (size_t i = 0; i < retentionRemoved.size(); ++i) {
        retentionRemoved[i].recordings += static_cast<uint64_t>(outcome.byReason[i].removed);
        retentionRemoved[i].bytes += static_cast<uint64_t>(outcome.byReason[i].bytes);
    }
}
