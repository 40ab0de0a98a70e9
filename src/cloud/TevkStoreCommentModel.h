#pragma once

#include <QList>

namespace TevkStore {

class Comment;

// The reviews of the model on the detail page, newest insertion first, owned here.
class CommentModel
{
public:
    static CommentModel* getInstance();

    void addComment(Comment* comment);
    void deleComment(Comment* comment);
    void clear();
    QList<Comment*> getComment_list() const { return m_comments; }

private:
    CommentModel() = default;
    QList<Comment*> m_comments;
};

} // namespace TevkStore
