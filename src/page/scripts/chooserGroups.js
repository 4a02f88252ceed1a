// The entries of the group chooser, each with the heading of its list. A chooser that is not in
// the document is opened, and the answer is an empty list until the page has built it.
(function (chooser) {
    var items = chooser.entries(), out = [], seen = {};
    if (!items.length) {
        chooser.open();
        return "[]";
    }
    for (var i = 0; i < items.length; i++) {
        var id = items[i].getAttribute("data-id"), list = items[i].closest("ul");
        if (!id || seen[id]) continue;
        seen[id] = true;
        var heading = list ? list.previousElementSibling : null;
        out.push({ number: id,
                   name: items[i].getAttribute("title") || items[i].innerText,
                   section: heading ? heading.innerText : "" });
    }
    return JSON.stringify(out);
})
