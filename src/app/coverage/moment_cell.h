#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>
#include <optional>
#include <vector>

#include "domain/coverage/moment_coverage.h"
#include "domain/editorial/reject_suggestions.h"

namespace tarnix {

// The look of one row of the coverage table, moment or group of suggested
// rejects, painted by the table's delegate: its texts, the places of the
// check box, the small thumbnails and the unfolded row's pick buttons.
namespace MomentCell {

inline constexpr int headingHeight = 26;
inline constexpr int lineHeight = 40;
inline constexpr int fewPicksHeight = 106;
inline constexpr int manyPicksHeight = 170;
inline constexpr int smallFrames = 5;
inline constexpr int pickButtons = 10;

// "3 shots · 2 takes · 2 angles · Ann, Ben · 1:04", "Ann never heard".
QString factsText(const MomentCoverage& row);
// "Black frames", "Out of focus".
QString suggestedName(RejectReason reason, std::size_t count);
// "4 shots · 0:07".
QString suggestedFacts(const std::vector<Suggestion>& suggestions);
// "found", "thin", "missing".
QString markWord(MomentCoverage::Mark mark);
// "black", "false-start": the word of the query "suggested:".
QString reasonWord(RejectReason reason);
// "Covered", "Thin", "Missing".
QString markTooltip(MomentCoverage::Mark mark);

// The height of a moment row, folded or unfolded.
int momentHeight(const MomentCoverage& row, bool unfolded);

// Where the parts of a row lie within its rectangle.
QRect boxRect(const QRect& row);
QRect markRect(const QRect& row);
QRect nameRect(const QRect& row);
QRect frameRect(const QRect& row, int index, int shown);
// The unfolded row's button of the pick at the index (five to a line).
QRect pickRect(const QRect& row, int index);

struct MomentLook {
    const MomentCoverage* row = nullptr;
    bool included = true;
    bool unfolded = false;
    const std::vector<std::optional<QImage>>* pictures = nullptr;
};
void paintMoment(QPainter& painter, const QRect& rect, const MomentLook& look);
void paintSuggested(QPainter& painter, const QRect& rect, RejectReason reason,
                    const std::vector<Suggestion>& suggestions, const std::vector<std::optional<QImage>>* pictures);
void paintHeading(QPainter& painter, const QRect& rect, const QString& text);
// The selection: a rounded wash inside the row.
void paintSelection(QPainter& painter, const QRect& rect);

} // namespace MomentCell

} // namespace tarnix
