/*
 * Keeps the one shared list of reviews, created on first use. Reviews enter at the front, so
 * adding A and then B gives B, A. A pointer may be added only once, because clear() deletes each
 * entry.
 */
#include "TevkStoreCommentModel.h"

#include "TevkStoreComment.h"

namespace TevkStore {

CommentModel* CommentModel::getInstance()
{
    static CommentModel* instance = new CommentModel;
    return instance;
}

void CommentModel::addComment(Comment* comment)
{
    m_comments.prepend(comment);
}

void CommentModel::deleComment(Comment* comment)
{
    // Only a review this list owns is deleted.
    const int index = m_comments.indexOf(comment);
    if (index < 0)
        return;
    m_comments.removeAt(index);
    delete comment;
}

void CommentModel::clear()
{
    const QList<Comment*> comments = m_comments;
    m_comments.clear();
    qDeleteAll(comments);
}

} // namespace TevkStore
