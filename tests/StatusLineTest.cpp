/*
 * Drives a StatusLine through act, follow, notice, warn, alert and tick and checks which message
 * shows. act and follow set the state at the bottom, the other messages cover it, and tick counts
 * a warning down until what lies below shows again.
 */
#include "UI/StatusLine.h"

#include <gtest/gtest.h>

using Kind = StatusLine::Kind;

// Alerts over warnings over notices over the sampler's state; the state moves underneath.
TEST (StatusLine, TheHighestLayerShowsAndTheStateFollowsUnderneath)
{
    StatusLine line;
    EXPECT_EQ (line.text(), "SYSTEM READY.");

    line.act (Kind::recorded, "Recorded: 100 samples @ 8287 Hz");
    // Given in lower case, as the text is shown in capitals.
    line.notice ("saved: kick.iff");
    EXPECT_EQ (line.shownKind(), Kind::notice);
    EXPECT_EQ (line.text(), "SAVED: KICK.IFF");
    EXPECT_FALSE (line.isAlert());
    EXPECT_TRUE (line.isLayered());

    // The state changes under the notice without ending it, unlike the missing input that follows.
    line.follow (Kind::monitoring, "MONITORING ACTIVE");
    EXPECT_EQ (line.shownKind(), Kind::notice);
    line.follow (Kind::noInput, "NO INPUT");
    EXPECT_EQ (line.text(), "NO INPUT") << "a missing input ends a notice";

    line.warn ("UNSAVED TAKE: CLICK CLEAR AGAIN TO DISCARD IT", 3);
    line.follow (Kind::noAudio, "AUDIO DEVICE NOT RUNNING");
    EXPECT_EQ (line.shownKind(), Kind::warning) << "a tick's state does not hide a question";
    EXPECT_TRUE (line.warningShown());
    EXPECT_TRUE (line.isAlert());

    line.alert ("SAVE FAILED: KICK.IFF");
    EXPECT_EQ (line.text(), "SAVE FAILED: KICK.IFF");
    EXPECT_FALSE (line.warningShown()) << "an alert hides the question it stands over";
}

TEST (StatusLine, AWarningEndsAfterItsTicksAndAnActionClearsEveryLayer)
{
    StatusLine line;
    line.act (Kind::monitoring, "MONITORING ACTIVE");
    line.warn ("UNSAVED TAKE", 2);
    // With 2 ticks the first call returns false and the second true, as the warning ends there.
    // The third has nothing left to end.
    EXPECT_FALSE (line.tick());
    EXPECT_TRUE (line.tick()) << "ended on its last tick";
    EXPECT_FALSE (line.tick());
    EXPECT_EQ (line.text(), "MONITORING ACTIVE");

    line.notice ("FADE IN 10 MS");
    line.alert ("NOTHING TO UNDO");
    line.warn ("UNSAVED TAKE", 5);
    line.act (Kind::recording, "RECORDING...");
    EXPECT_EQ (line.shownKind(), Kind::recording);
    EXPECT_TRUE (line.isAlert()) << "recording is red";
    EXPECT_FALSE (line.isLayered());
    EXPECT_FALSE (line.warningShown());

    // A newer report replaces an alert the user has read.
    line.alert ("CANNOT SAVE: START IS AFTER END");
    // An alert outranks a notice, yet a later notice removes it.
    line.notice ("SAVED: KICK.IFF");
    EXPECT_EQ (line.text(), "SAVED: KICK.IFF");
}
