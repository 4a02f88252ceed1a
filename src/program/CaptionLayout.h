#pragma once

#include <string_view>

// The captions of the row over the page: what each says, and where start-up puts it. The window
// design sets each caption level with the top of the box it names; start-up lowers them, so that
// each reads on its box's line: first the red marks, the number's against its caption's design
// place, then the captions against the number box. Tops are in twips, the unit of the window
// design.
class CaptionLayout {
public:
    // How far below its box's top a caption sits.
    static constexpr int kDrop = 30;

    static constexpr std::string_view kGroupName = "群名称：";
    static constexpr std::string_view kGroupNumber = "群号码：";
    static constexpr std::string_view kMemberCount = "成员数(1-500)：";
    // The red mark before the caption of a box that a start needs.
    static constexpr std::string_view kMark = "*";

    struct Tops {
        int groupNameCaption = 0;
        int groupNumberMark = 0;
        int groupNumberCaption = 0;
        int memberCountMark = 0;
        int memberCountCaption = 0;
        bool operator==(const Tops&) const = default;
    };

    // The red marks lowered: the member count's by kDrop, the group number's to kDrop below its
    // caption.
    static Tops marksLowered(Tops tops);
    // The captions aligned: the group number's kDrop below the top of its box, the others level
    // with it.
    static Tops captionsAligned(Tops tops, int groupNumberBoxTop);
};
