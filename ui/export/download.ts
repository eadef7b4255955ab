// A browser download of bytes the page made: a link the page clicks itself.

/** Adds a link for the URL with the download name, clicks it and takes it away again. */
export function clickDownloadLink(fileName: string, url: string, page: Document = document): void {
  const link = page.createElement('a');
  link.href = url;
  link.download = fileName;
  link.rel = 'noopener';
  page.body.append(link);
  link.click();
  link.remove();
}
