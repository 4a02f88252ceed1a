// A click on a group's chooser entry, after opening the chooser as a person would: "clicked",
// "opening" while the chooser is not in the document yet, or "not listed".
(function (chooser, number) {
    function entry() {
        var items = chooser.entries();
        for (var i = 0; i < items.length; i++)
            if (items[i].getAttribute("data-id") === number) return items[i];
        return null;
    }
    var item = entry();
    if (!chooser.entries().length || (item && item.offsetParent === null)) {
        chooser.open();
        item = entry();
    }
    if (item) {
        item.click();
        return "clicked";
    }
    return chooser.entries().length ? "not listed" : "opening";
})
