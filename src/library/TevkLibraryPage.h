#pragma once

#include "TevkStoreHttpOper.h"

#include <QByteArray>
#include <QString>

class QMenu;

// One category of the library page: what fills its table and what its pager, its menus and the
// cloud results do. The frame (LibraryUI) owns the tree, the five tables, the pager bar and the
// sign-in gate; it shows the page's table, resets the pager and then hands over. A page may serve
// several categories (the history and the local list; the uploaded models by review state): each
// call carries the category (a LibraryUI::TreeType value). Pages are registered in
// LibraryUI::initPages().
class TevkLibraryPage
{
public:
    virtual ~TevkLibraryPage() = default;

    // The category was chosen (or chosen again after a printer-type change).
    virtual void activate(int type) = 0;
    // The pager's buttons while the page is shown; current is the page shown before the step.
    virtual void nextPage(int type, int current) { (void)type, (void)current; }
    virtual void previousPage(int type, int current) { (void)type, (void)current; }
    // A header section of the page's table was clicked while the page is shown.
    virtual void headerClicked(int type, int section) { (void)type, (void)section; }
    // A right click in the page's table while it is shown; true when the page ran a menu.
    virtual bool tableMenu(int type, QMenu& menu) { return (void)type, (void)menu, false; }
    // The one action of the category's entry in the tree ("Select Folder", "Reload"); an empty
    // text gives the entry no menu.
    virtual QString treeActionText(int type) const { return (void)type, QString(); }
    virtual void treeAction(int type) { (void)type; }
    // Every cloud result reaches every page, whatever is shown.
    virtual void httpResult(TevkStore::HttpOper::OperType type, const QByteArray& data) { (void)type, (void)data; }
    virtual void userLogout() {}
    // The printer type changed (before the shown category is chosen again).
    virtual void printerTypeChanged(const QString& type) { (void)type; }
    // True while the page must not be left or turned (a purchased job is downloading).
    virtual bool isBusy() const { return false; }
};
