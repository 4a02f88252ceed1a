// The page's group chooser: where its entries are, and how it is opened. The page builds the
// chooser as a dialog when its "[切换QQ群]" link is clicked and removes it once a group is
// picked, so while it is closed its entries may not be in the document at all.
({
    entries: function () {
        return document.querySelectorAll(".my-group-list li[data-id]");
    },
    open: function () {
        var link = document.getElementById("changeGroup");
        var kinds = ["a, button", "span"];
        for (var k = 0; k < kinds.length && !link; k++) {
            var links = document.querySelectorAll(kinds[k]);
            for (var i = 0; i < links.length && !link; i++)
                if (links[i].textContent.indexOf("切换QQ群") >= 0) link = links[i];
        }
        if (link) link.click();
        return !!link;
    },
})
