#pragma once

#include <optional>

#include "core/indexing/reindexing.h"
#include "domain/base/id.h"

class QWidget;

namespace tarnix {

// What a "Speech Language" menu asks of whoever puts it up, which implements
// it: the window its question goes over, and what follows a change. Outlives
// the menus it is given to.
class SpeechLanguageHost {
public:
    virtual ~SpeechLanguageHost() = default;

    // The window the question before transcribing clips again goes over;
    // without one nothing is asked and indexed clips are left as they are.
    virtual QWidget* questionWindow() = 0;
    // After every change of the language of a project, or of the studio for
    // none; `requeued` tells which clips were queued to be transcribed again,
    // none when indexed clips were left as they are.
    virtual void speechLanguageChanged(std::optional<ProjectID> level, const std::optional<Reindexed>& requeued) = 0;
};

} // namespace tarnix
