#pragma once

namespace tarnix {

class CompletionFlow;
class CompletionList;
class QueryField;
class ResultsGridController;
class SavedSearchFlow;
class SearchFlow;
class SteeringStrip;

// Joins the search area's widgets to its own flows, the same wherever the
// area stands: a pick of the completion list, the field's commands and
// magnifier, the completions refreshed after whatever an edit already does,
// a steer's token appended with the list closed, more results at the grid's
// end, and the strip's "+ filter" menu of attributes. What reaches beyond
// the area (the field's edits and focus, the grid's picks) is its owner's to
// set, before this.
void wireSearchArea(QueryField& field, SteeringStrip& strip, ResultsGridController& grid, CompletionList& list,
                    SearchFlow& flow, CompletionFlow& completer, SavedSearchFlow& saved);

} // namespace tarnix
