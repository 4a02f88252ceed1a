#pragma once

#include <QString>
#include <QVariant>
#include <optional>
#include <string>
#include <vector>

#include "page/Browser.h"

// The member page's scripts, kept as .js resources beside this file, and the reading of what
// they return. Each read is one script evaluation that returns plain data, so that it sees one
// state of the page.
namespace pagescripts {

QString titles();
QString bodyText();
QString memberRows();
QString loadState();
QString scroll(bool onScreen);
QString chooserGroups();
QString openGroup(const std::string& number);
// Installed at the creation of every document of the page, before the page's own scripts.
QString answerObserver();
// Installed beside it: tells the group's titles as they change.
QString titleObserver();

GroupTitles readTitles(const QVariant& result);
std::optional<std::string> readText(const QVariant& result);
std::optional<MemberTable> readMemberRows(const QVariant& result);
std::optional<LoadState> readLoadState(const QVariant& result);
std::optional<std::vector<ChooserGroup>> readChooserGroups(const QVariant& result);
std::optional<ChooserClick> readOpenGroup(const QVariant& result);

// The answer the observer reports in a console message; nothing for any other message.
std::optional<ServiceAnswer> readServiceAnswer(const QString& consoleMessage);
// The titles the title observer tells in a console message; nothing for any other message.
std::optional<GroupTitles> readTitlesTold(const QString& consoleMessage);

}  // namespace pagescripts
