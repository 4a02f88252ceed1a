#include "page/PageScripts.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <algorithm>
#include <cmath>

#include "members/MemberTable.h"
#include "page/PageText.h"
#include "page/ServiceMembers.h"

namespace pagescripts {

namespace {

constexpr QStringView kAnswerMark = u"\u0001orvanta-service-answer ";
constexpr QStringView kTitlesMark = u"\u0001orvanta-group-titles ";

// The scripts are read once: a run asks for the page's load state every few milliseconds.
QString resource(const QString& name) {
    // Shared by all calls and filled without a lock, so the scripts must be asked for from one
    // thread at a time.
    static QHash<QString, QString> scripts;
    auto known = scripts.constFind(name);
    if (known == scripts.constEnd()) {
        QFile file(":/page/" + name);
        if (!file.open(QIODevice::ReadOnly)) {
            // qFatal() ends the program, so an unreadable script never reaches the cache as an
            // empty text.
            qFatal("the page script %s is missing from the program", qPrintable(name));
        }
        known = scripts.insert(name, QString::fromUtf8(file.readAll()));
    }
    return *known;
}

// Each script file is one function expression; a read calls it with its arguments, given as
// JavaScript literals.
QString call(const QString& name, const QStringList& arguments = {}) {
    return "(" + resource(name) + ")(" + arguments.join(", ") + ")";
}

QString literal(const std::string& text) {
    // The text is wrapped in an array to let the JSON writer do the quoting and escaping, then the
    // two brackets are cut off. The text a"b becomes ["a\"b"] and then "a\"b", which stays one
    // string inside the script.
    const QByteArray array =
        QJsonDocument(QJsonArray{QString::fromStdString(text)}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

std::optional<std::string> optionalText(const QVariant& value) {
    // Without this check toString() would turn a missing value into an empty text, and the caller
    // could not tell the two apart.
    if (value.isNull() || !value.isValid()) {
        return std::nullopt;
    }
    return value.toString().toStdString();
}

std::optional<int> optionalWhole(const QJsonValue& value) {
    // Takes JSON numbers only; a number sent as text gives nothing here, unlike in serviceWhole().
    return value.isDouble() ? std::optional<int>(value.toInt()) : std::nullopt;
}

// A whole number the service sent as a number or as a text of digits; nothing for anything else.
std::optional<std::int64_t> serviceWhole(const QJsonValue& value) {
    // Beyond 2^53 a JSON number no longer holds every whole number.
    constexpr double kLargestExact = 9007199254740992.0;
    if (value.isDouble()) {
        const double number = value.toDouble();
        // Must come before the cast below, since casting a double that is not finite or does not
        // fit the integer type is undefined. A fraction is cut toward zero, so 3.9 gives 3.
        if (!std::isfinite(number) || std::fabs(number) > kLargestExact) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(std::trunc(number));
    }
    if (value.isString()) {
        bool ok = false;
        // Blanks around the digits are allowed, so " 12 " gives 12. An empty text, "12a" or a
        // number too large for 64 bits clears ok and gives nothing.
        const qlonglong number = value.toString().trimmed().toLongLong(&ok);
        return ok ? std::optional<std::int64_t>(number) : std::nullopt;
    }
    return std::nullopt;
}

// A member as the observer passed it on: the answer's own fields, "lv" taken apart.
MemberFacts serviceMember(const QJsonObject& heard) {
    ServiceMemberFields fields;
    const std::optional<std::int64_t> uin = serviceWhole(heard["uin"]);
    // A number that is missing, unreadable, zero or negative becomes an empty text.
    fields.uin = uin && *uin > 0 ? std::to_string(*uin) : std::string();
    fields.role = serviceWhole(heard["role"]);
    fields.nick = heard["nick"].toString().toStdString();
    fields.card = heard["card"].toString().toStdString();
    fields.gender = serviceWhole(heard["g"]);
    fields.qage = serviceWhole(heard["qage"]);
    fields.joinTime = serviceWhole(heard["join_time"]);
    fields.lastSpeakTime = serviceWhole(heard["last_speak_time"]);
    fields.level = serviceWhole(heard["level"]);
    fields.points = serviceWhole(heard["point"]);
    fields.flag = serviceWhole(heard["flag"]);
    return memberFacts(fields);
}

std::vector<std::string> texts(const QJsonValue& list) {
    const QJsonArray cells = list.toArray();
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(cells.size()));
    for (const auto& cell : cells) {
        // A cell that is not a string becomes an empty text instead of being skipped, so the later
        // cells keep their column positions. A value that is no array gives an empty list.
        out.push_back(cell.toString().toStdString());
    }
    return out;
}

}  // namespace

QString titles() {
    return call("titles.js");
}

QString bodyText() {
    return call("bodyText.js");
}

QString memberRows() {
    return call("memberRows.js");
}

QString loadState() {
    return call("loadState.js", {"true"});
}

QString scroll(bool onScreen) {
    return call("scroll.js", {onScreen ? "true" : "false"});
}

QString chooserGroups() {
    // The chooser script's source is itself the argument, so the called function receives the
    // helper function as a value. openGroup() does the same.
    return call("chooserGroups.js", {resource("chooser.js")});
}

QString openGroup(const std::string& number) {
    return call("openGroup.js", {resource("chooser.js"), literal(number)});
}

QString answerObserver() {
    // Returned as it stands, without the call that the other scripts get.
    return resource("answerObserver.js");
}

QString titleObserver() {
    return resource("titleObserver.js");
}

GroupTitles readTitles(const QVariant& result) {
    const QVariantList texts = result.toList();
    GroupTitles titles;
    // A result of any other length leaves both titles absent.
    if (texts.size() == 2) {
        titles.groupTit = optionalText(texts[0]);
        titles.groupMemberTit = optionalText(texts[1]);
    }
    return titles;
}

std::optional<std::string> readText(const QVariant& result) {
    return optionalText(result);
}

std::optional<MemberTable> readMemberRows(const QVariant& result) {
    // The script answers with JSON text. An empty result parses to no object and so gives nothing,
    // not an empty table.
    const QJsonDocument answer = QJsonDocument::fromJson(result.toString().toUtf8());
    if (!answer.isObject()) {
        return std::nullopt;
    }
    MemberTable table;
    table.headings = texts(answer["headings"]);
    if (answer["memberCount"].isString()) {
        table.memberCountText = answer["memberCount"].toString().toStdString();
    }
    const QJsonArray rows = answer["rows"].toArray();
    table.rows.reserve(static_cast<std::size_t>(rows.size()));
    for (const auto& row : rows) {
        // No columns are given here; placeByColumns() takes the names and number again where the
        // headings put them elsewhere.
        table.rows.push_back(MemberCells::fromCells(texts(row)));
    }
    return table;
}

std::optional<LoadState> readLoadState(const QVariant& result) {
    const QVariantList answer = result.toList();
    bool ok = false;
    // A result of the wrong length never sets ok, so it fails the same check as a row count that
    // is no number.
    const int rows = answer.size() == 2 ? answer[0].toInt(&ok) : 0;
    if (!ok) {
        return std::nullopt;
    }
    return LoadState{rows, optionalText(answer[1])};
}

std::optional<std::vector<ChooserGroup>> readChooserGroups(const QVariant& result) {
    const QJsonDocument answer = QJsonDocument::fromJson(result.toString().toUtf8());
    if (!answer.isArray()) {
        return std::nullopt;
    }
    std::vector<ChooserGroup> groups;
    for (const auto& entry : answer.array()) {
        const QJsonObject group = entry.toObject();
        groups.push_back(
            {group["number"].toString().toStdString(), group["name"].toString().toStdString(),
             std::string(withoutPageBlanks(group["section"].toString().toStdString()))});
    }
    return groups;
}

std::optional<ChooserClick> readOpenGroup(const QVariant& result) {
    const QString answer = result.toString();
    if (answer == "clicked") {
        return ChooserClick::Clicked;
    }
    if (answer == "opening") {
        return ChooserClick::Opening;
    }
    if (answer == "not listed") {
        return ChooserClick::NotListed;
    }
    // Any other answer, an empty one included, counts as a page that could not be read.
    return std::nullopt;
}

std::optional<ServiceAnswer> readServiceAnswer(const QString& consoleMessage) {
    if (!consoleMessage.startsWith(kAnswerMark)) {
        return std::nullopt;
    }
    const QJsonDocument heard =
        QJsonDocument::fromJson(QStringView(consoleMessage).mid(kAnswerMark.size()).toUtf8());
    if (!heard.isObject()) {
        return std::nullopt;
    }
    const QString list = heard["list"].toString();
    if (list != "members" && list != "groups") {
        return std::nullopt;
    }
    ServiceAnswer answer;
    answer.list = list == "groups" ? ServiceAnswer::List::Groups : ServiceAnswer::List::Members;
    answer.group = heard["group"].toString().toStdString();
    answer.first = optionalWhole(heard["st"]);
    answer.last = optionalWhole(heard["end"]);
    answer.errorCode = optionalWhole(heard["ec"]);
    answer.errorText = heard["em"].toString().toStdString();
    if (const std::optional<int> status = optionalWhole(heard["status"]); status > 0) {
        answer.httpStatus = status;
    }
    answer.count = optionalWhole(heard["count"]);
    answer.returned = std::max(0, heard["returned"].toInt());
    answer.answered = !heard["pending"].toBool();
    answer.document = heard["doc"].toString().toStdString();
    if (heard["groups"].isArray()) {
        answer.groups.emplace();
        for (const auto& listed : heard["groups"].toArray()) {
            const QJsonObject group = listed.toObject();
            const std::string number(withoutPageBlanks(group["gc"].toString().toStdString()));
            const auto role = roleOfKey(group["role"].toString().toStdString());
            if (role && isGroupNumber(number)) {
                answer.groups->push_back(
                    {number, htmlUnescaped(group["gn"].toString().toStdString()), *role});
            }
        }
    }
    if (heard["mems"].isArray()) {
        const QJsonArray members = heard["mems"].toArray();
        answer.members.emplace();
        answer.members->reserve(static_cast<std::size_t>(members.size()));
        for (const auto& member : members) {
            answer.members->push_back(serviceMember(member.toObject()));
        }
    }
    return answer;
}

std::optional<GroupTitles> readTitlesTold(const QString& consoleMessage) {
    if (!consoleMessage.startsWith(kTitlesMark)) {
        return std::nullopt;
    }
    const QJsonDocument heard =
        QJsonDocument::fromJson(QStringView(consoleMessage).mid(kTitlesMark.size()).toUtf8());
    if (!heard.isArray() || heard.array().size() != 2) {
        return std::nullopt;
    }
    GroupTitles titles;
    auto text = [](const QJsonValue& value) {
        return value.isString() ? std::optional<std::string>(value.toString().toStdString())
                                : std::nullopt;
    };
    titles.groupTit = text(heard.array()[0]);
    titles.groupMemberTit = text(heard.array()[1]);
    return titles;
}

}  // namespace pagescripts
