#include "program/CaptionLayout.h"

CaptionLayout::Tops CaptionLayout::marksLowered(Tops tops) {
    tops.memberCountMark += kDrop;
    tops.groupNumberMark = tops.groupNumberCaption + kDrop;
    return tops;
}

CaptionLayout::Tops CaptionLayout::captionsAligned(Tops tops, int groupNumberBoxTop) {
    tops.groupNumberCaption = groupNumberBoxTop + kDrop;
    tops.memberCountCaption = tops.groupNumberCaption;
    tops.groupNameCaption = tops.groupNumberCaption;
    return tops;
}
