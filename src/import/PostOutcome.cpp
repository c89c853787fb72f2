/*
 * Turns the counters of a posting run into the text the user reads. closingMessage checks for full
 * success first and returns early; any other result is a warning, put together from an optional
 * line about the stop and one sentence chosen by the counters. endedByRefusal words the run that a
 * refused record cut short.
 */
#include "PostOutcome.h"

MessageRequest PostOutcome::closingMessage() const
{
    MessageRequest request;
    if (stoppedAfter < 0 && failed == 0 && posted > 0) {
        request.kind = MessageRequest::Kind::Information;
        request.text = QStringLiteral("Record(s) successfully posted to database");
        return request;
    }
    request.kind = MessageRequest::Kind::Warning;
    QString text;
    // Zero is a real stop, before any row was walked, so the test is >= 0 and only -1 means the
    // run reached its end.
    if (stoppedAfter >= 0)
        text = QStringLiteral("Posting was stopped after row %1 of %2.\n").arg(stoppedAfter).arg(rows);
    if (posted == 0 && failed == 0 && !ticks) {
        // Every row of the range is posted: nothing posted means the range held no row.
        text += QStringLiteral("No record was posted: the range holds no row.");
    } else if (posted == 0 && failed == 0 && hiddenTicked > 0) {
        text += QStringLiteral("No record was posted: no row shown is ticked. The filter hides %1 ticked row(s); "
                               "choose \"Show All\" to post them.")
                    .arg(hiddenTicked);
    } else if (posted == 0 && failed == 0) {
        text += QStringLiteral("No record was posted: no row is ticked. Rows that failed verification are "
                               "unticked; their Status column says why.");
    } else {
        text += QStringLiteral("%1 record(s) posted, %2 failed.").arg(posted).arg(failed);
        if (failed > 0)
            text += QStringLiteral(" The Status column of each failed row says why.");
    }
    request.text = text;
    return request;
}

// With row 3, rows 10, posted 2 and notPosted 7 the added line reads "3 of 10: 2 record(s) posted,
// 7 ticked row(s) after it not posted."
QString PostOutcome::endedByRefusal(const QString &refusal, int row, int notPosted) const
{
    return refusal
           + QStringLiteral("\nPosting ended at this row, %1 of %2: %3 record(s) posted, %4 %5 after it not posted.")
                 .arg(row)
                 .arg(rows)
                 .arg(posted)
                 .arg(notPosted)
                 .arg(ticks ? QStringLiteral("ticked row(s)") : QStringLiteral("row(s)"));
}
