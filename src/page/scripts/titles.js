// The texts of the group title and the member-count title, null where the page has none.
(function () {
    function text(id) {
        var element = document.getElementById(id);
        return element ? element.innerText : null;
    }
    return [text("groupTit"), text("groupMemberTit")];
})
