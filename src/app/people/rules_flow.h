#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include "app/kit/alert.h"
#include "app/people/rules_controller.h"
#include "domain/base/id.h"

namespace tarnix {

class PeopleHost;
class StudioLink;

// The work area's side of the rules page: it makes the page once, loads
// the rules with the clips each matches now, asks before a rule changes
// what existing footage looks like, sends the rule commands and then
// refreshes the page, the viewer's tags and the results, saying how it
// went in the status line. GUI thread only.
class RulesFlow final : public QObject {
public:
    RulesFlow(PeopleHost& host, StudioLink& studio);
    ~RulesFlow() override;

    PeopleHost& host;
    StudioLink& studio;
    QPointer<RulesController> rulesController;
    AlertHook alert = runModalAlert;
    // The page to embed, wired on first use and reloaded every time.
    RulesController& showRulesPage();
    // The rules with their counts (a failed count reads 0; a failed read,
    // no rules), handed to the page.
    void reloadRules();
    // Asks whether to apply the rule to the footage there is, then creates
    // or changes it.
    void saveRule(const Rule& rule);
    // Asks before deleting or switching off: `go` hears whether the tags
    // stay; `cancelled` runs when the answer changes nothing.
    void confirmRuleChange(const Rule& rule, const QString& message, std::function<void(bool keepTags)> go,
                           std::function<void()> cancelled = {});
    void deleteRule(const Rule& rule, bool keepTags);
    void switchRuleOff(const Rule& rule, bool keepTags);

private:
    void setStatus(const QString& text);
    QWidget* alertWindow() const;
    // After a change: the page, the viewer's tags and the results.
    void refresh();
};

} // namespace tarnix
