#pragma once

#include "MessageLayer.h"

// What one run of "Post To A/c" did, and the box that closes it: the success text only when every
// ticked row reached Kestrix, otherwise a warning that counts and says where to look.
struct PostOutcome
{
    int posted = 0;
    int failed = 0;
    int stoppedAfter = -1; // rows walked when the user stopped the run; -1 when it ran to its end
    int rows = 0;          // rows in the range
    bool ticks = true;     // the rows carry a Checked mark that keeps them out of posting
    int hiddenTicked = 0;  // ticked rows that the grid's filter keeps out of the range

    MessageRequest closingMessage() const;
    // The error of a posting that a refused record ended at its row (1-based in the range), with
    // the ticked rows after it that were left unposted.
    QString endedByRefusal(const QString &refusal, int row, int notPosted) const;
};
