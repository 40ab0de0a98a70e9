/*
 * Defines the reply handler with an empty body, leaving replies unused.
 */
#include "TevkStoreCommentController.h"

namespace TevkStore {

void CommentController::httpRequireResult(HttpOper::OperType, const QByteArray&) {}

} // namespace TevkStore
