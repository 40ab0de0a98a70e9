/*
 * Holds the fields of one review as plain values. There is no constructor that takes them, so a
 * new object has empty texts and a score of 0 until the setters are called; CommentModel keeps and
 * deletes such objects.
 */
#pragma once

#include <QString>

namespace TevkStore {

// One review of a store model.
class Comment
{
public:
    // Kept as text, whereas HttpOper::requireUpdateComment() takes the review id as an int, so a
    // caller has to convert it.
    QString review_id() const { return m_reviewId; }
    void setReview_id(const QString& id) { m_reviewId = id; }
    QString title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }
    QString detail() const { return m_detail; }
    void setDetail(const QString& detail) { m_detail = detail; }
    QString nickname() const { return m_nickname; }
    void setNickname(const QString& nickname) { m_nickname = nickname; }
    QString createdAt() const { return m_createdAt; }
    void setCreatedAt(const QString& time) { m_createdAt = time; }
    QString userPicturePath() const { return m_userPicturePath; }
    void setUserPicturePath(const QString& address) { m_userPicturePath = address; }
    int score() const { return m_score; }
    void setScore(int score) { m_score = score; }

private:
    QString m_reviewId;
    QString m_title;
    QString m_detail;
    QString m_nickname;
    QString m_createdAt;
    QString m_userPicturePath;
    int m_score = 0;
};

} // namespace TevkStore
