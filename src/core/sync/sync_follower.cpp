/*
 * Runs a background thread that reads the indexer's events and turns the finish of a clip's
 * pictures or audio into a job on the studio's main queue, where the sync commands are called.
 */
#include "core/sync/sync_follower.h"

#include <optional>
#include <variant>

#include "core/indexing/progress.h"
#include "core/studio/studio.h"
#include "core/sync/sync_commands.h"

namespace tarnix {

std::function<bool()> busyWhileIndexing(Indexer& indexer) {
    return [&indexer] { return !isIdle(indexer); };
}

SyncFollower::SyncFollower(Studio& studio)
    : thread_([&studio, stream = events(studio.indexer),
               alive = std::weak_ptr<bool>(alive_)](std::stop_token stop) mutable {
          while (std::optional<IndexEvent> event = stream.next(stop)) {
              if (const auto* pictures = std::get_if<IndexEvent::Finished>(&event->value)) {
                  // The flag is tested when the job runs, not when it is posted, so a job that
                  // outlives the follower returns without touching studio.
                  studio.mainQueue.post([&studio, alive, clip = pictures->clip.id] {
                      if (!alive.expired()) queueClipSync(studio, clip);
                  });
              } else if (const auto* sound = std::get_if<IndexEvent::AudioFinished>(&event->value)) {
                  studio.mainQueue.post([&studio, alive, clip = sound->clip] {
                      if (!alive.expired()) markSyncPending(studio, clip);
                  });
              }
          }
      }) {}

} // namespace tarnix
