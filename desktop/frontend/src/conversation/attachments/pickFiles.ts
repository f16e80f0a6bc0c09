// The system file picker for several files, as a promise: the chosen files (at most `max`), or none
// when the user cancelled. The desktop shell titles its chooser with the input's data-chooser-title,
// so the user is told what the files are for.

export function pickFiles(accept: string, max: number, title = "", doc: Document = document): Promise<File[]> {
  if (max <= 0) return Promise.resolve([]);
  return new Promise((resolve) => {
    const input = doc.createElement("input");
    input.type = "file";
    input.multiple = true;
    input.accept = accept;
    input.hidden = true;
    if (title) input.dataset.chooserTitle = title;
    let settled = false;
    const finish = (files: File[]) => {
      if (settled) return;
      settled = true;
      input.remove();
      resolve(files.slice(0, max));
    };
    input.addEventListener("change", () => finish(Array.from(input.files ?? [])));
    input.addEventListener("cancel", () => finish([]));
    doc.body.appendChild(input);
    input.click();
  });
}
