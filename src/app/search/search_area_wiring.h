#pragma once

namespace tarnix {

class CompletionFlow;
class CompletionList;
class QueryField;
class ResultsGridController;
class SavedSearchFlow;
class SearchFlow;
class SearchHost;
class SteeringStrip;

// Joins the search area's widgets to its own flows and tells its host what
// reaches beyond the area, the same wherever the area stands: an edit of the
// field goes to the host first, then, unless the host took it for itself,
// the search after the edit on the next turn and the completions refresh;
// the field's focus, the grid's picks
// and selection, and the buttons and drops of its empty state go to the
// host; a pick of the completion list, the field's
// commands and magnifier, a steer's token appended with the list closed,
// more results at the grid's end, and the strip's "+ filter" menu of
// attributes stay in the area.
void wireSearchArea(SearchHost& host, QueryField& field, SteeringStrip& strip, ResultsGridController& grid,
                    CompletionList& list, SearchFlow& flow, CompletionFlow& completer, SavedSearchFlow& saved);

} // namespace tarnix
