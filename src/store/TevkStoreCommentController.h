#pragma once

#include "TevkStoreHttpOper.h"

namespace TevkStore {

// A receiver of replies that takes none of them: the detail page handles its reviews through the
// model controller. Kept for a later review view; nothing creates it.
class CommentController : public HttpOper::HttpDelegate
{
public:
    void httpRequireResult(HttpOper::OperType type, const QByteArray& reply) override;
};

} // namespace TevkStore
