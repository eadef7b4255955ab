export * from 'docx';
