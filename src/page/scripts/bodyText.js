// The page's whole visible text.
(function () {
    return document.body ? document.body.innerText : null;
})
